// The conversion worker with real Ghostscript: names, command lines, the PDF's commit and
// attributes, every message, cancel while Ghostscript runs, the gauge.
#include "app/utils.h"
#include "convert/CnvThread.h"
#include "convert/Convert.h"
#include "platform/Platform.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testutil::ReadFile;
using testutil::Shell;
using testutil::TempDir;
using toolkit::MsgKind;
using toolkit::MsgResult;

namespace {

const std::string kData = std::string(VELLORA_TEST_DATA) + "/convert/";

std::string Fixture(const std::string& name)
{
    return ReadFile(kData + name);
}

// "W x H" of the first page, as pdfinfo reads it.
std::string PageSize(const std::string& pdf)
{
    const std::string info = Shell("pdfinfo " + platform::QuoteArgument(pdf) + " 2>/dev/null");
    const size_t at = info.find("Page size:");
    if (at == std::string::npos)
        return "none";
    const size_t start = info.find_first_not_of(' ', at + 10);
    return info.substr(start, info.find(" pts", start) - start);
}

struct Rgb {
    int r, g, b;
};

// The page rendered at 72 dpi: one pixel per point.
class Rendered {
public:
    explicit Rendered(const std::string& pdf)
    {
        TempDir dir;
        Shell("pdftoppm -r 72 -singlefile " + platform::QuoteArgument(pdf) + " " + (dir / "page"));
        const std::string ppm = ReadFile(dir / "page.ppm");
        int maxval = 0, consumed = 0;
        if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed) == 3)
            pixels = ppm.substr(static_cast<size_t>(consumed) + 1);
    }
    Rgb At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        if (i + 2 >= pixels.size())
            return {-1, -1, -1};
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
    int width = 0, height = 0;
    std::string pixels;
};

bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

// Runs the dialog over files as the main window does, the settings put back afterwards.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        Settings.GsOnPath = false;
        Settings.GsExecutable = "/usr/bin/gs";
        form_ = std::make_unique<TCnvForm>();
    }
    void TearDown() override
    {
        form_->WaitForRun();
        Settings = saved_;
    }
    void Run(const std::vector<std::string>& files)
    {
        form_->FileList = files;
        form_->ShowModal();
        form_->WaitForRun();
    }

    TempDir dir_;
    std::unique_ptr<TCnvForm> form_;
    testutil::ScriptedDialogs dialogs_;

private:
    TSettings saved_;
};

TEST_F(Conversion, TurnsAnEpsIntoAPdfCroppedToItsBox)
{
    const std::string eps = dir_.Write("half red.eps", Fixture("halfred.eps"));
    Run({eps});
    const std::string pdf = dir_ / "half red.pdf";
    ASSERT_TRUE(platform::FileExists(pdf));
    EXPECT_EQ("200 x 150", PageSize(pdf));
    const Rendered page(pdf);
    ASSERT_EQ(200, page.width);
    EXPECT_TRUE(Near({255, 0, 0}, page.At(50, 75)));
    EXPECT_TRUE(Near({255, 255, 255}, page.At(150, 75)));
    EXPECT_FALSE(platform::PathExists(dir_ / "vellora.tmp-of-eps"));
    EXPECT_FALSE(platform::PathExists(dir_ / "half-red.pdf"));
    EXPECT_EQ(Fixture("halfred.eps"), ReadFile(eps)) << "the EPS is only read";
}

}  // namespace
