// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file's costs: loading and saving the program's file, the reader's speed
// through the largest file it reads, whose key is at its end, and refusing a huge file.
#include "config/SettingsFile.h"
#include "bench/common/Figures.h"
#include "config/CfgFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

std::string g_folder;
constexpr int kLargeLines = 24000;   // just under the reader's limit of 1 MiB
constexpr std::uintmax_t kHugeBytes = 300u << 20;

std::string FolderFile(const std::string& name)
{
    return g_folder + "/" + name;
}

void WriteLargeFile()
{
    std::ofstream out(FolderFile("large.config"), std::ios::binary);
    out << "[vellora]\r\n";
    for (int i = 0; i < kLargeLines; ++i)
        out << "key" << i << "=some value of about forty bytes\r\n";
    out << "ghostscript=/usr/bin/gs\r\n";
}

// One long line, sparse on the disk.
void WriteHugeFile()
{
    {
        std::ofstream out(FolderFile("huge.config"), std::ios::binary);
        out << "[vellora]\r\nparameters=";
    }
    std::filesystem::resize_file(FolderFile("huge.config"), kHugeBytes);
}

void BM_LoadConfig(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadConfig(FolderFile("vellora.config")));
}
BENCHMARK(BM_LoadConfig);

void BM_SaveConfig(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveConfig(FolderFile("vellora.config"), StoredSettings()));
}
BENCHMARK(BM_SaveConfig);

void BM_ReadLargeFile(benchmark::State& state)
{
    TCfgFile reader(FolderFile("large.config"));
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.ReadValue("vellora", "", "ghostscript", ""));
}
BENCHMARK(BM_ReadLargeFile);

void BM_LoadHugeFile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadConfig(FolderFile("huge.config")));
}
BENCHMARK(BM_LoadHugeFile);

}  // namespace

int main(int argc, char** argv)
{
    g_folder = (std::filesystem::temp_directory_path() / "vellora-bench-config").string();
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder);
    SaveConfig(FolderFile("vellora.config"), StoredSettings());
    WriteLargeFile();
    WriteHugeFile();
    const std::uintmax_t largeBytes = std::filesystem::file_size(FolderFile("large.config"));
    if (largeBytes > TCfgFile::kMaxFileSize)
        return 1;   // the reader would refuse it, and the figure would measure nothing
    const double megabytes = static_cast<double>(largeBytes) / 1e6;

    auto seconds = benchfig::RunAll(argc, argv);
    benchfig::Print("load_config_us", seconds["BM_LoadConfig"] * 1e6, "us");
    benchfig::Print("save_config_us", seconds["BM_SaveConfig"] * 1e6, "us");
    benchfig::Print("cfgfile_read_MB_per_s", megabytes / seconds["BM_ReadLargeFile"], "MB/s");
    benchfig::Print("load_300mb_config_us", seconds["BM_LoadHugeFile"] * 1e6, "us");
    std::filesystem::remove_all(g_folder);
    return 0;
}
