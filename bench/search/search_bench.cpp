// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS search over 100,000 files in 1,000 folders, gathered into a shown main window's list,
// against `find DIR -iname '*.eps'` on the same tree in the same run; and how long the window
// went without a status update or without serving its events meanwhile.
#include "app/ui/main.h"
#include "bench/common/Figures.h"
#include "platform/Process.h"
#include "search/SearchThread.h"
#include "tests/support/Headless.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void MakeTree(const std::string& root)
{
    std::filesystem::remove_all(root);
    for (int d = 0; d < kFolders; ++d) {
        const std::string folder = root + "/group-" + std::to_string(d / 100) + "/folder-" + std::to_string(d);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f)
            std::ofstream(folder + "/figure-" + std::to_string(f) + ".eps") << "%!PS-Adobe-3.0 EPSF-3.0\n";
    }
}

double FindSeconds(const std::string& root)
{
    const auto start = Clock::now();
    platform::RunProcess({"find", root, "-iname", "*.eps"});
    return SecondsSince(start);
}

struct SearchRun {
    double seconds = 0;
    double longestStatusGapMs = 0;   // between status updates while the walk went on
    double longestStallMs = 0;       // between two turns of the window's event loop
    int entries = 0;
};

// One search as the Directory command starts it, in the running event loop, into an empty list.
SearchRun Search(TMainForm& form, const std::string& root)
{
    form.ClearFileList();
    QCoreApplication::processEvents();
    SearchRun run;
    Clock::time_point lastStatus, lastTurn;
    QMetaObject::Connection status = QObject::connect(form.StatusBar, &QStatusBar::messageChanged, &form, [&](const QString& text) {
        if (text.isEmpty())
            return;
        run.longestStatusGapMs = std::max(run.longestStatusGapMs, 1000 * std::chrono::duration<double>(Clock::now() - lastStatus).count());
        lastStatus = Clock::now();
    });
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, 1000 * std::chrono::duration<double>(Clock::now() - lastTurn).count());
        lastTurn = Clock::now();
    });
    QEventLoop loop;
    const auto start = Clock::now();
    lastStatus = lastTurn = start;
    ticker.start();
    form.SearchDir = root;
    form.LockForSearch();
    form.SearchWorker = new TSearchThread(&form, form.SearchDir);
    form.SearchWorker->Start();
    while (form.SearchWorker || toolkit::Thread::LiveCount() > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    run.seconds = SecondsSince(start);
    ticker.stop();
    QObject::disconnect(status);
    run.entries = form.EntryCount();
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    testutil::UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    toolkit::ApplyDesignFont();

    const std::string root = (std::filesystem::temp_directory_path() / "vellora-bench-search").string();
    MakeTree(root);

    TMainForm form;
    form.FirstShow = false;
    form.show();
    QCoreApplication::processEvents();
    MainForm = &form;

    FindSeconds(root);   // both start from a warm cache
    Search(form, root);
    std::vector<double> find, search, ratio;
    double statusGap = 0, stall = 0;
    for (int r = 0; r < kRounds; ++r) {
        const double f = FindSeconds(root);
        const SearchRun s = Search(form, root);
        if (s.entries != kFolders * kFilesPerFolder) {
            std::fprintf(stderr, "the search gathered %d files, not %d\n", s.entries, kFolders * kFilesPerFolder);
            return 1;
        }
        find.push_back(f);
        search.push_back(s.seconds);
        ratio.push_back(s.seconds / f);
        statusGap = std::max(statusGap, s.longestStatusGapMs);
        stall = std::max(stall, s.longestStallMs);
    }
    benchfig::Print("search_100k_seconds", Median(search), "s");
    benchfig::Print("find_100k_seconds", Median(find), "s");
    benchfig::Print("search_100k_vs_find_ratio", Median(ratio));
    benchfig::Print("search_100k_longest_status_gap_ms", statusGap, "ms");
    benchfig::Print("search_100k_longest_ui_stall_ms", stall, "ms");

    MainForm = nullptr;
    std::filesystem::remove_all(root);
    return 0;
}
