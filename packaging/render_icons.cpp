// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon into an icon theme's folders: OUT/hicolor/NxN/apps/vellora.png for
// each size given, and OUT/hicolor/scalable/apps/vellora.svg. Run at build time. With --ico FILE,
// writes a Windows icon file instead, one PNG picture for each size (the one in
// packaging/windows/, which the Windows program carries, is made so).
#include "app/ProgramIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool WriteIcon(const QString& theme, const QString& sizeFolder, const QString& name, const auto& write)
{
    const QString folder = theme + "/" + sizeFolder + "/apps";
    if (!QDir().mkpath(folder) || !write(folder + "/" + name)) {
        std::fprintf(stderr, "render_icons: cannot write %s/%s\n", qPrintable(folder), qPrintable(name));
        return false;
    }
    return true;
}

// A Windows icon file: its header, one entry for each picture, then the pictures as PNG files.
QByteArray IconFile(const std::vector<int>& sizes)
{
    std::vector<QByteArray> pictures;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ProgramImage(size).save(&buffer, "PNG");
        pictures.push_back(png);
    }
    QByteArray file;
    auto put16 = [&](unsigned v) { file.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(0), put16(1), put16(static_cast<unsigned>(sizes.size()));
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);   // 0 stands for 256
        file.append(char(side)).append(char(side)).append(char(0)).append(char(0));
        put16(1), put16(32), put32(static_cast<unsigned>(pictures[i].size())), put32(offset);
        offset += static_cast<unsigned>(pictures[i].size());
    }
    for (const QByteArray& picture : pictures)
        file.append(picture);
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons OUT SIZE...\n       render_icons --ico FILE SIZE...\n");
        return 2;
    }
    // Drawing needs fonts, not a display: this runs on build machines.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    if (std::string(argv[1]) == "--ico") {
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (argc < 4 || !WriteFile(QString::fromLocal8Bit(argv[2]), IconFile(sizes))) {
            std::fprintf(stderr, "render_icons: cannot write the icon file %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    bool written = true;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QString("%1x%1").arg(size);
        written &= WriteIcon(theme, folder, "vellora.png",
                             [&](const QString& path) { return ProgramImage(size).save(path, "PNG"); });
    }
    written &= WriteIcon(theme, "scalable", "vellora.svg",
                         [](const QString& path) { return WriteFile(path, ProgramIconSvg(256)); });
    return written ? 0 : 1;
}
