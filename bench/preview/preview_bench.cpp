// SPDX-License-Identifier: GPL-3.0-or-later
// The preview and the box check with the real Ghostscript: from the selection of a small figure
// in the main window to both sides drawn, and what --check-box adds to vellora --convert of 100
// small real-looking figures.
#include "cli/ConvertCommand.h"
#include "app/EpsList.h"
#include "app/ui/main.h"
#include "bench/batch/RealLookingFigures.h"
#include "bench/common/Figures.h"
#include "config/Settings.h"
#include "convert/ui/Convert.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "check/BoxCheck.h"
#include "preview/ui/Preview.h"
#include "tests/support/Headless.h"
#include "bench/common/CountingDialogs.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::string> WriteFigures(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back((folder / ("figure " + std::to_string(i) + ".eps")).string());
        std::ofstream(files.back(), std::ios::binary) << figures::Small(i);
    }
    return files;
}

double ConvertSeconds(const std::vector<std::string>& files)
{
    for (const std::string& eps : files)
        platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
    TCnvForm form;
    const auto start = Clock::now();
    form.Run(files, config::ConversionSettingsOf(Settings, ProbeGhostscript(config::GsCandidatesOf(Settings))));
    form.WaitForRun();
    return Seconds(Clock::now() - start);
}

double CheckSeconds(const std::vector<std::string>& files)
{
    const auto start = Clock::now();
    const std::vector<preview::BoxCheck> checks =
        preview::CheckBoxes(files, ProbeGhostscript(config::GsCandidatesOf(Settings)));
    const double seconds = Seconds(Clock::now() - start);
    for (const preview::BoxCheck& check : checks) {
        if (check.outcome == preview::BoxCheck::Outcome::Failed)
            std::fprintf(stderr, "check failed: %s\n", check.error.c_str());
    }
    return seconds;
}

// The main window with small figures that have their PDFs; each selection of another entry
// timed until both sides are drawn.
void BenchPreview(const fs::path& folder)
{
    const std::vector<std::string> files = WriteFigures(folder / "preview", 12);
    ConvertSeconds(files);
    TMainForm form;
    MainForm = &form;
    form.FirstShow = false;
    for (const std::string& f : files)
        form.AddFile(f);
    form.RefreshListInfo();
    form.show();
    form.SelectIndex(0);
    form.ShowPreview();
    toolkit::Thread::ServeUntil([&] { return !form.Preview()->Drawing(); });
    std::vector<double> ms;
    for (int round = 0; round < 3; ++round) {
        for (int i = 1; i < static_cast<int>(files.size()); ++i) {
            QElapsedTimer timer;
            timer.start();
            form.SelectIndex(i);
            while (form.Preview()->Drawing())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QCoreApplication::processEvents();
            ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        form.SelectIndex(0);
        while (form.Preview()->Drawing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    benchfig::Print("preview_small_ms", Median(ms), "ms");
    form.close();
    MainForm = nullptr;
}

// vellora --convert over the figures with the options given, their PDFs removed first, in this
// process, without a server unless served: a served run forks its conversions from a Ghostscript
// an earlier run left ready, where the box check's measures start a Ghostscript of their own.
double CommandSeconds(const std::vector<std::string>& files, const std::string& config,
                      const std::vector<std::string>& options = {}, bool served = false)
{
    for (const std::string& eps : files)
        platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
    std::vector<std::string> words = {"--quiet", "--config=" + config};
    if (!served)
        words.push_back("--no-server");
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), files.begin(), files.end());
    std::ostringstream out;
    const auto start = Clock::now();
    RunConvertCommand(ParseConvertOptions(words).options, {out, false, 0});
    const double seconds = Seconds(Clock::now() - start);
    if (!out.str().empty())
        std::fprintf(stderr, "%s", out.str().c_str());
    return seconds;
}

// A run of the window's over the figures, with its box check beside the conversion or without.
double WindowRunSeconds(const std::vector<std::string>& files, bool checkBox)
{
    Settings.CheckBox = checkBox;
    const double seconds = ConvertSeconds(files);
    Settings.CheckBox = true;
    return seconds;
}

// The time --check-box adds to vellora --convert of 100 small figures, against the conversion's
// own, without a server and with one ready; the check alone; --box=drawing against the declared box; and a window's run with its box
// check against one without. Side by side, interleaved, each the median of its rounds.
void BenchCheck(const fs::path& folder)
{
    const std::vector<std::string> files = WriteFigures(folder / "check", 100);
    const std::string config = (folder / "bench.config").string();
    std::ofstream(config, std::ios::binary) << "[vellora]\r\nparameters=" << kDefaultGsParameters
                                            << "\r\nghostscript=/usr/bin/gs\r\n";
    std::vector<double> ratios, servedRatios, converts, checks, drawings, windows;
    CommandSeconds(files, config, {}, true);   // leaves the server the served rounds use
    for (int round = 0; round < 5; ++round) {
        const double plain = CommandSeconds(files, config);
        const double checked = CommandSeconds(files, config, {"--check-box"});
        const double drawing = CommandSeconds(files, config, {"--box=drawing"});
        const double servedPlain = CommandSeconds(files, config, {}, true);
        servedRatios.push_back((CommandSeconds(files, config, {"--check-box"}, true) - servedPlain) / servedPlain);
        converts.push_back(plain);
        ratios.push_back((checked - plain) / plain);
        drawings.push_back(drawing / plain);
        checks.push_back(CheckSeconds(files));
        const double windowPlain = WindowRunSeconds(files, false);
        windows.push_back(WindowRunSeconds(files, true) / windowPlain);
    }
    benchfig::Print("convert_100_small_s", Median(converts), "s");
    benchfig::Print("checkbox_100_small_s", Median(checks), "s");
    benchfig::Print("checkbox_100_small_vs_convert_ratio", Median(ratios));
    benchfig::Print("checkbox_100_small_served_vs_convert_served_ratio", Median(servedRatios));
    benchfig::Print("box_drawing_100_small_vs_convert_ratio", Median(drawings));
    benchfig::Print("window_checkbox_100_small_vs_plain_ratio", Median(windows));
}

}  // namespace

int main(int argc, char** argv)
{
    testutil::UseOffscreenPlatformUnlessSet();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::ApplyDesignFont();
    benchfig::CountingDialogs dialogs;
    toolkit::SetDialogProvider(&dialogs);
    Settings.GsOnPath = false;
    Settings.GsExecutable = "/usr/bin/gs";
    const fs::path folder = fs::temp_directory_path() / ("vellora-bench-preview-" + platform::RandomName(8));
    BenchPreview(folder);
    BenchCheck(folder);
    toolkit::SetDialogProvider(nullptr);
    fs::remove_all(folder);
    return dialogs.messages > 0 ? 1 : 0;
}
