// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon into an icon theme's folders: OUT/hicolor/NxN/apps/vellora.png for
// each size given, and OUT/hicolor/scalable/apps/vellora.svg. Run at build time.
#include "app/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons OUT SIZE...\n");
        return 2;
    }
    // Drawing needs fonts, not a display: this runs on build machines.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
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
