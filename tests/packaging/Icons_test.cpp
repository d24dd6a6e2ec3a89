// SPDX-License-Identifier: GPL-3.0-or-later
// The icon files an install puts into the icon theme: made from the drawing the windows use.
#include "app/ProgramIcon.h"
#include "tests/support/TempDir.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kTheme = VELLORA_ICON_DIR "/hicolor";

QImage Argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The share of pixels whose colour or coverage differs by more than a quarter of the range.
double DifferingShare(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int most = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                       std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
            differing += most > 64;
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

}  // namespace

TEST(IconFiles, EachPictureIsTheWindowsIconAtItsSize)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage file(QString::fromStdString(kTheme + "/" + std::to_string(size) + "x" + std::to_string(size) +
                                                 "/apps/vellora.png"));
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(QSize(size, size), file.size());
        EXPECT_TRUE(Argb(file) == Argb(ProgramImage(size))) << "pixel for pixel";
    }
}

// Another renderer draws the SVG as the program draws its icon, up to the edges' smoothing.
TEST(IconFiles, TheSvgDrawsTheSamePicture)
{
    testutil::TempDir temp;
    const std::string rendered = temp / "svg.png";
    int status = -1;
    const std::string out = testutil::Shell("rsvg-convert -w 128 -h 128 '" + kTheme + "/scalable/apps/vellora.svg' -o '" +
                                                rendered + "' 2>&1",
                                            &status);
    ASSERT_EQ(0, status) << "rsvg-convert (librsvg2-bin) renders the SVG: " << out;
    const QImage svg(QString::fromStdString(rendered));
    ASSERT_EQ(QSize(128, 128), svg.size());
    const QImage drawn = Argb(ProgramImage(128));
    EXPECT_LT(DifferingShare(Argb(svg), drawn), 0.01);
    // A picture that is not the icon differs far more: the comparison can tell.
    EXPECT_GT(DifferingShare(Argb(svg), drawn.mirrored(true, false)), 0.05);
}

// The Windows program's icon file, kept in packaging/windows/ for its build: each of its pictures
// is the window icon at its size, so that Explorer, the Start menu and the installer show the
// drawing the windows show. When the drawing changes, make the file again with
//   build/packaging/render_icons --ico packaging/windows/vellora.ico 16 24 32 48 64 128 256
TEST(IconFiles, TheWindowsIconFileHoldsTheWindowsIconAtEverySize)
{
    const std::string file = testutil::ReadFile(VELLORA_PACKAGING_DIR "/windows/vellora.ico");
    auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(file[at]) |
                                                             static_cast<unsigned char>(file[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_GE(file.size(), 6u);
    ASSERT_EQ(0u, u16(0));
    ASSERT_EQ(1u, u16(2)) << "an icon, not a cursor";
    const unsigned count = u16(4);
    ASSERT_GE(file.size(), 6 + 16 * count);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const int side = static_cast<unsigned char>(file[entry]) == 0 ? 256 : static_cast<unsigned char>(file[entry]);
        SCOPED_TRACE(side);
        sizes.push_back(side);
        const unsigned length = u32(entry + 8), offset = u32(entry + 12);
        ASSERT_LE(static_cast<size_t>(offset) + length, file.size());
        const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(file.data() + offset),
                                                static_cast<int>(length), "PNG");
        ASSERT_EQ(QSize(side, side), picture.size());
        EXPECT_TRUE(Argb(picture) == Argb(ProgramImage(side))) << "pixel for pixel: make the file again";
    }
    EXPECT_EQ((std::vector<int>{16, 24, 32, 48, 64, 128, 256}), sizes);
}
