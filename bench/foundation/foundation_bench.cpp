// SPDX-License-Identifier: GPL-3.0-or-later
// The foundation's costs: one synchronous call into the user-interface thread, and a directory
// listing through the platform layer against a plain readdir loop.
#include "bench/common/Figures.h"
#include "platform/Attributes.h"
#include "platform/Find.h"
#include "toolkit/Thread.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>

namespace {

std::string g_folder;

// A worker that times a burst of empty synchronous calls.
class CallTimer : public toolkit::Thread {
public:
    explicit CallTimer(int calls) : calls_(calls) {}
    double microsecondsPerCall = 0;

protected:
    void Execute() override
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls_; ++i)
            Synchronize([] {});
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        microsecondsPerCall = took.count() / calls_;
    }
    void Finish() override
    {
        benchfig::Print("sync_call_us", microsecondsPerCall, "us");
        QCoreApplication::quit();
    }

private:
    int calls_;
};

void MakeFolder(int files)
{
    g_folder = (std::filesystem::temp_directory_path() / "vellora-bench-listing").string();
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder);
    for (int i = 0; i < files; ++i)
        std::ofstream(g_folder + "/figure-" + std::to_string(i) + (i % 2 ? ".eps" : ".txt")) << "x";
}

void BM_ReaddirLoop(benchmark::State& state)
{
    for (auto _ : state) {
        DIR* d = opendir(g_folder.c_str());
        size_t n = 0;
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReaddirLoop);

// Every entry with its attributes, as the walks ask for them.
void BM_PlatformListing(benchmark::State& state)
{
    for (auto _ : state) {
        platform::FileFind find(g_folder + "/*.*", platform::faAnyFile);
        size_t n = 0;
        while (const platform::FindEntry* e = find.Next())
            n += e->Attributes() != 0;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PlatformListing);

}  // namespace

int main(int argc, char** argv)
{
    MakeFolder(10000);
    const auto seconds = benchfig::RunAll(argc, argv);
    benchfig::Print("listing_vs_readdir_ratio", seconds.at("BM_PlatformListing") / seconds.at("BM_ReaddirLoop"));
    std::filesystem::remove_all(g_folder);

    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [] { (new CallTimer(20000))->Start(); });
    app.exec();
    toolkit::Thread::WaitForAll();
    return 0;
}
