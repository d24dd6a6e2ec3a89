// SPDX-License-Identifier: GPL-3.0-or-later
// The file list at 100,000 entries, in a shown main window: adding (half of the paths repeats),
// removing the ticked half, and dropping the converted entries after a run.
#include "app/ui/main.h"
#include "bench/common/Figures.h"
#include "platform/Names.h"
#include "tests/support/Headless.h"
#include "toolkit/Form.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

constexpr int kEntries = 100000;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    QCoreApplication::processEvents();   // the view catches up, as it would for a user
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string PathOf(const std::string& folder, int i)
{
    return folder + "/figure-" + std::to_string(i) + ".eps";
}

// Best of a few rounds, each on a fresh window prepared by setUp.
double Best(int rounds, const std::function<void(TMainForm&)>& setUp, const std::function<void(TMainForm&)>& work)
{
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        TMainForm form;
        form.FirstShow = false;
        form.show();
        setUp(form);
        form.RefreshListInfo();
        QCoreApplication::processEvents();
        best = std::min(best, Seconds([&] { work(form); }));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    testutil::UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    toolkit::ApplyDesignFont();

    const std::string folder = (std::filesystem::temp_directory_path() / "vellora-bench-mainwin").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Every tenth figure has its PDF already.
    for (int i = 0; i < kEntries; i += 10)
        std::ofstream(platform::ChangeFileExt(PathOf(folder, i), ".pdf"));

    const auto none = [](TMainForm&) {};
    const double add = Best(3, none, [&](TMainForm& form) {
        for (int i = 0; i < kEntries; ++i)
            form.AddFile(PathOf(folder, i % 2 == 0 ? i / 2 : (i - 1) / 2));   // each path twice
        form.RefreshListInfo();
    });
    const auto fill = [&](TMainForm& form) {
        for (int i = 0; i < kEntries; ++i)
            form.AddFile(PathOf(folder, i));
    };
    const double removeChecked = Best(3, [&](TMainForm& form) {
        fill(form);
        for (int i = 0; i < kEntries; i += 2)
            form.SetEntryChecked(i, true);
    }, [](TMainForm& form) { form.RemoveCheckedFiles(); });
    const double dropConverted = Best(3, fill, [](TMainForm& form) { form.DropConvertedFiles(); });

    std::filesystem::remove_all(folder);
    benchfig::Print("list_add_100k_s", add, "s");
    benchfig::Print("list_remove_checked_100k_s", removeChecked, "s");
    benchfig::Print("list_drop_converted_100k_s", dropConverted, "s");
    return 0;
}
