// SPDX-License-Identifier: GPL-3.0-or-later
// The program's default way through its worker, headless, as a user's run goes (the progress
// dialog offscreen and its worker: rewrite, Ghostscript, check, commit beside each EPS), against
// one fresh Ghostscript per file in order (engine=single) and against `gs -dEPSCrop` per file on
// every core through xargs, on the same inputs, interleaved: 100 small real-looking figures (also
// on two cores), 10 large ones, a mixed set of 50 with three large ones far apart (on every core,
// on six and on two), a run of 1,000 with the memory of the program and all its Ghostscripts
// together, and whether the PDFs are those of engine=single. And the processor time forked figures
// cost the helper and its processes, one figure at a time: per figure over a run of 100, its start
// included, and what one figure more adds; and per figure without the box check.
#include "config/Settings.h"
#include "bench/batch/RealLookingFigures.h"
#include "convert/ui/Convert.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "tests/support/Headless.h"
#include "bench/common/CountingDialogs.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void Figure(const char* name, double value, const char* unit = "")
{
    std::printf("figure: %s = %.4g%s%s\n", name, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string MakeTempFolder(const char* what)
{
    std::string pattern = (fs::temp_directory_path() / (std::string("vellora-bench-") + what + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::exit(1);
    return pattern;
}

std::vector<std::string> FigureNames(const std::string& folder, int count)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
        files.push_back(folder + "/figure " + std::to_string(i) + ".eps");
    return files;
}

std::vector<std::string> WriteFigures(const std::string& folder, int count, std::string (*make)(int))
{
    fs::create_directories(folder);
    const std::vector<std::string> files = FigureNames(folder, count);
    for (int i = 0; i < count; ++i)
        std::ofstream(files[i], std::ios::binary) << make(i);
    return files;
}

// The dialog, noting when each file starts.
class TimedForm : public TCnvForm {
public:
    std::vector<Clock::time_point> starts;
    void StartFile(const std::string& path, int percent, int converted, int total) override
    {
        starts.push_back(Clock::now());
        TCnvForm::StartFile(path, percent, converted, total);
    }
};

struct RunTimes {
    double total = 0;
    std::vector<double> perFigure;
};

// The settings a run on the engine starts with, its Ghostscript chosen as the Convert command
// chooses it before the run.
ConversionSettings RunSettings(ConversionEngine engine)
{
    Settings.Engine = engine;
    return config::ConversionSettingsOf(Settings, ProbeGhostscript(config::GsCandidatesOf(Settings)));
}

// One run over files with settings, as the main window starts one; the PDFs of an earlier run are
// removed first, so that every run writes new ones.
RunTimes WorkerRun(const std::vector<std::string>& files, const ConversionSettings& settings)
{
    for (const std::string& eps : files)
        platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
    TimedForm form;
    const auto start = Clock::now();
    form.Run(files, settings);
    form.WaitForRun();
    const auto end = Clock::now();
    RunTimes times;
    times.total = Seconds(end - start);
    for (size_t i = 0; i < form.starts.size(); ++i)
        times.perFigure.push_back(Seconds((i + 1 < form.starts.size() ? form.starts[i + 1] : end) - form.starts[i]));
    return times;
}

// The same on the engine; the program is chosen before the clock starts.
RunTimes WorkerRun(const std::vector<std::string>& files, ConversionEngine engine)
{
    return WorkerRun(files, RunSettings(engine));
}

std::string Output(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// What a reader sees of a PDF: its pages, page size and rotation, and its page at 72 dpi.
std::string Look(const std::string& pdf)
{
    const std::string quoted = platform::QuoteArgument(pdf);
    return Output("pdfinfo " + quoted + " 2>/dev/null | grep -E '^(Pages|Page size|Page rot)'") +
           Output("pdftoppm -r 72 -singlefile " + quoted + " 2>/dev/null");
}

// How many figures' PDFs differ to a reader (pages, page size, pixels at 72 dpi) between two runs.
int Mismatches(const std::vector<std::string>& single, const std::vector<std::string>& pool)
{
    int mismatches = 0;
    for (size_t i = 0; i < single.size(); ++i) {
        const std::string look = Look(platform::ChangeFileExt(single[i], ".pdf"));
        if (look.empty() || look != Look(platform::ChangeFileExt(pool[i], ".pdf"))) {
            std::fprintf(stderr, "not the same PDF: %s\n", pool[i].c_str());
            ++mismatches;
        }
    }
    return mismatches;
}

// The same figures converted by `gs -dEPSCrop` per file, as many at once as there are cores, by
// xargs: what a one-line shell loop does.
double ParallelGs(const std::vector<std::string>& files, int cores)
{
    std::string list;
    for (const std::string& f : files)
        list += f + '\0';
    const std::string listFile = files.front() + ".list";
    std::ofstream(listFile, std::ios::binary) << list;
    const std::string command = "xargs -0 -P " + std::to_string(cores) +
                                " -I{} gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=pdfwrite -o {}.gs.pdf {} < " +
                                platform::QuoteArgument(listFile);
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = Seconds(Clock::now() - start);
    platform::DeleteFile(listFile);
    if (rc != 0)
        std::fprintf(stderr, "xargs gs ended with %d\n", rc);
    return seconds;
}

// Best of interleaved rounds, so that other load on the machine weighs on each alike. Each way
// has its own copy of the same figures, so that the PDFs can be compared afterwards.
struct Comparison {
    double pool = 1e9, single = 1e9, parallelGs = 1e9;
    int mismatches = 0;
};

Comparison Compare(const std::string& folder, int count, std::string (*make)(int), int rounds, bool withGs,
                   bool withSingle)
{
    const std::vector<std::string> single = WriteFigures(folder + "/single", count, make);
    const std::vector<std::string> pool = WriteFigures(folder + "/pool", count, make);
    const std::vector<std::string> gs = WriteFigures(folder + "/gs", count, make);
    const int cores = platform::ProcessorCount();
    Comparison c;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 3; ++side) {
            switch ((side + round) % 3) {
            case 0:
                c.pool = std::min(c.pool, WorkerRun(pool, ConversionEngine::Parallel).total);
                break;
            case 1:
                if (withSingle)
                    c.single = std::min(c.single, WorkerRun(single, ConversionEngine::Single).total);
                break;
            case 2:
                if (withGs)
                    c.parallelGs = std::min(c.parallelGs, ParallelGs(gs, cores));
                break;
            }
        }
        std::fprintf(stderr, "%d figures, round %d: pool %.3f s, single %.3f s, xargs gs %.3f s\n", count, round,
                     c.pool, c.single, c.parallelGs);
    }
    if (withSingle)
        c.mismatches = Mismatches(single, pool);
    return c;
}

std::string LargeFigure(int index)
{
    const size_t megabyte = 1 << 20;
    return figures::Large(index, 2 * megabyte + static_cast<size_t>(index) * 10 * megabyte / 9);
}

// The mixed set: 50 small figures but for three large ones far apart in the list, dense scatter
// plots, the largest last; each takes Ghostscript more than thirty times a small figure's own
// time (what Ghostscript spends on it beyond its start).
constexpr int kMixedCount = 50;
constexpr int kMixedLarge[] = {3, 25, 48};
std::string MixedFigure(int index)
{
    const size_t kib = 1 << 10;
    switch (index) {
    case 3: return figures::Large(1, 640 * kib);
    case 25: return figures::Large(3, 760 * kib);
    case 48: return figures::Large(5, 880 * kib);
    default: return figures::Small(index);
    }
}

// Seconds of one `gs -dEPSCrop` of eps, the best of three.
double GsSeconds(const std::string& eps)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        std::system(("gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=pdfwrite -o /dev/null " +
                     platform::QuoteArgument(eps)).c_str());
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// How much longer the large figures take than the small ones: by a per-file Ghostscript's time,
// and by their own time, what Ghostscript spends on a figure beyond its start (that of a figure
// that draws nothing).
void MixedSizes(const std::vector<std::string>& files)
{
    const std::string empty = files.front() + ".empty.eps";
    std::ofstream(empty) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n";
    const double start = GsSeconds(empty);
    double small = 0, large = 1e9;
    for (int i = 4; i < 12; ++i)   // small ones of every kind
        small = std::max(small, GsSeconds(files[static_cast<size_t>(i)]));
    for (const int i : kMixedLarge)
        large = std::min(large, GsSeconds(files[static_cast<size_t>(i)]));
    platform::DeleteFile(empty);
    std::fprintf(stderr, "mixed set: gs start %.3f s, slowest small %.3f s, quickest large %.3f s\n", start, small,
                 large);
    Figure("mixed_large_vs_small_gs_time_ratio", large / small);
    Figure("mixed_large_vs_small_own_time_ratio", (large - start) / std::max(small - start, 1e-3));
}

// Each way side by side on the mixed set, on the cores this process may use (suffix names them
// when pinned); the PDFs against engine=single's.
void BenchMixed(const std::string& suffix)
{
    const std::string folder = MakeTempFolder("pool-mixed");
    WorkerRun(WriteFigures(folder + "/warm", 4, figures::Small), ConversionEngine::Single);
    Comparison m = Compare(folder, kMixedCount, MixedFigure, 3, true, false);
    Figure(("pool_mixed_vs_parallel_gs_ratio" + suffix).c_str(), m.pool / m.parallelGs);
    Figure(("pool_mixed_cores" + suffix).c_str(), platform::ProcessorCount());
    if (suffix.empty()) {   // the PDFs of the pool's last run against one engine=single run
        MixedSizes(FigureNames(folder + "/gs", kMixedCount));
        const std::vector<std::string> single = WriteFigures(folder + "/single", kMixedCount, MixedFigure);
        WorkerRun(single, ConversionEngine::Single);
        Figure("pool_pdf_mismatches_mixed", Mismatches(single, FigureNames(folder + "/pool", kMixedCount)));
    }
    fs::remove_all(folder);
}

// The CPU time (user and system) of the processes this one started that have ended, in seconds.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits for whatever is left of a run: the helper's servers and figures end with it and come to
// this process, a subreaper, so that their time counts too.
void ReapLeftovers()
{
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

// The CPU time of the fork helper and its processes for a run of count figures, one figure at a
// time (--jobs 1), its start included: the configured Ghostscript's library looked at, the helper
// started and prepared, a child forked for every figure. The program's choice of Ghostscript,
// made before the run, is not.
double ForkedRunCpuMs(const std::vector<std::string>& files)
{
    const ConversionSettings settings = RunSettings(ConversionEngine::Parallel);
    ReapLeftovers();
    const double before = ChildrenCpuSeconds();
    WorkerRun(files, settings);
    ReapLeftovers();
    return (ChildrenCpuSeconds() - before) * 1000;
}

struct ForkedCpu {
    double perFigure = 1e9;   // a run's whole processor time over its figures
    double marginal = 1e9;    // what one figure more adds to a run
};

// Per figure over runs of 100 figures, and what a figure more costs (runs of 100 against runs of
// 20, which cost the same start): the best of three interleaved rounds.
ForkedCpu ForkedCpuPerFigure(const std::string& folder, std::string (*make)(int))
{
    constexpr int kMany = 100, kFew = 20;
    const std::vector<std::string> many = WriteFigures(folder, kMany, make);
    const std::vector<std::string> few(many.begin(), many.begin() + kFew);
    Settings.Jobs = 1;
    ForkedCpu cpu;
    double fewBest = 1e9, manyBest = 1e9;
    for (int round = 0; round < 3; ++round) {
        manyBest = std::min(manyBest, ForkedRunCpuMs(many));
        fewBest = std::min(fewBest, ForkedRunCpuMs(few));
    }
    Settings.Jobs = 0;
    cpu.perFigure = manyBest / kMany;
    cpu.marginal = (manyBest - fewBest) / (kMany - kFew);
    return cpu;
}

// Prints name_cpu_ms and name_marginal_cpu_ms for small figures made by make, converted with the
// box check's measuring child beside each or without it.
void ForkedCpuFigures(const std::string& name, const std::string& folder, std::string (*make)(int), bool checked)
{
    Settings.CheckBox = checked;
    const ForkedCpu cpu = ForkedCpuPerFigure(folder, make);
    Figure((name + "_cpu_ms").c_str(), cpu.perFigure, "ms");
    Figure((name + "_marginal_cpu_ms").c_str(), cpu.marginal, "ms");
}

// The CPU figures, and whether the CMYK figures' PDFs are those of engine=single. A figure as
// vellora --convert --jobs 1 converts it, without the box check; then as the window's run does,
// with the check's measuring child beside each figure's conversion.
void BenchForkedCpu()
{
    const std::string folder = MakeTempFolder("pool-cpu");
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const bool checks = Settings.CheckBox;
    ForkedCpuFigures("forked_figure", folder + "/unchecked", figures::Small, false);
    ForkedCpuFigures("forked_cmyk_figure", folder + "/cmyk-unchecked", figures::SmallCmyk, false);
    ForkedCpuFigures("forked_figure_checked", folder + "/small", figures::Small, true);
    ForkedCpuFigures("forked_cmyk_figure_checked", folder + "/cmyk", figures::SmallCmyk, true);
    Settings.CheckBox = checks;
    const std::vector<std::string> single = WriteFigures(folder + "/cmyk-single", 100, figures::SmallCmyk);
    WorkerRun(single, ConversionEngine::Single);
    Figure("pool_pdf_mismatches_100_cmyk", Mismatches(single, FigureNames(folder + "/cmyk", 100)));
    fs::remove_all(folder);
}

// Reads a number of kibibytes after key in a /proc status file.
long StatusKib(const std::string& status, const char* key)
{
    const size_t at = status.find(key);
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + std::strlen(key));
}

// The resident memory of this process and of every process below it, added up.
long TreeRssKib()
{
    std::map<int, std::vector<int>> children;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        int ppid = 0;
        char state = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
            children[ppid].push_back(std::stoi(name));
    }
    long total = 0;
    std::vector<int> todo = {getpid()};
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        // A process that ends between the open and the read fails the read: it counts nothing.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::ostringstream text;
        text << status.rdbuf();
        total += StatusKib(text.str(), "VmRSS:");
        for (int child : children[pid])
            todo.push_back(child);
    }
    return total;
}

// Samples the memory of the program and all its Ghostscripts together while it lives.
class PeakMemory {
public:
    PeakMemory()
        : thread_([this] {
              while (!done_) {
                  peak_ = std::max(peak_.load(), TreeRssKib());
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    double StopMib()
    {
        done_ = true;
        thread_.join();
        return peak_ / 1024.0;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// Runs this program again with mode, its cores pinned to cpus.
void RunPinned(const char* argv0, const char* cpus, const char* mode)
{
    const int rc = std::system(
        ("taskset -c " + std::string(cpus) + " " + platform::QuoteArgument(argv0) + " " + mode).c_str());
    if (rc != 0)
        std::fprintf(stderr, "the run on cores %s ended with %d\n", cpus, rc);
}

void BenchSmallAndLarge(const char* argv0)
{
    const std::string folder = MakeTempFolder("pool");
    WorkerRun(WriteFigures(folder + "/warm", 4, figures::Small), ConversionEngine::Single);   // Ghostscript's files into the page cache
    const Comparison s = Compare(folder, 100, figures::Small, 3, true, true);
    Figure("pool_100_small_vs_parallel_gs_ratio", s.pool / s.parallelGs);
    Figure("pool_100_small_vs_single_ratio", s.pool / s.single);
    Figure("pool_cores", platform::ProcessorCount());
    Figure("pool_ms_per_small_file", s.pool / 100 * 1000, "ms");
    Figure("parallel_gs_ms_per_small_file", s.parallelGs / 100 * 1000, "ms");
    Figure("single_ms_per_small_file", s.single / 100 * 1000, "ms");
    // The same run without the window's check of each drawing against its box, as vellora --convert
    // runs a folder.
    const bool checks = Settings.CheckBox;
    Settings.CheckBox = false;
    const Comparison u = Compare(folder + "/unchecked", 100, figures::Small, 3, true, false);
    Settings.CheckBox = checks;
    Figure("pool_100_small_unchecked_vs_parallel_gs_ratio", u.pool / u.parallelGs);
    RunPinned(argv0, "0,1", "--pinned");

    const Comparison l = Compare(folder + "/large", 10, LargeFigure, 3, true, true);
    Figure("pool_10_large_vs_parallel_gs_ratio", l.pool / l.parallelGs);
    Figure("pool_10_large_vs_single_ratio", l.pool / l.single);
    Figure("pool_pdf_mismatches_100_small_10_large", s.mismatches + l.mismatches);
    fs::remove_all(folder);

    BenchMixed("");
    RunPinned(argv0, "0-5", "--mixed-pinned");
    RunPinned(argv0, "0,1", "--mixed-pinned");
    BenchForkedCpu();
}

// The same 100 small figures on the two cores this process is pinned to.
void BenchPinned()
{
    const std::string folder = MakeTempFolder("pool-pinned");
    WorkerRun(WriteFigures(folder + "/warm", 4, figures::Small), ConversionEngine::Single);
    const Comparison s = Compare(folder, 100, figures::Small, 3, false, true);
    Figure("pool_100_small_vs_single_ratio_2_cores", s.pool / s.single);
    Figure("pool_2_cores_seen", platform::ProcessorCount());
    fs::remove_all(folder);
}

// Only the 100 small figures against gs through xargs, more rounds: for looking at the pool's own
// speed while changing it.
void BenchSmallOnly()
{
    const std::string folder = MakeTempFolder("pool-small");
    WorkerRun(WriteFigures(folder + "/warm", 4, figures::Small), ConversionEngine::Single);
    const Comparison s = Compare(folder, 100, figures::Small, 7, true, false);
    Figure("pool_100_small_vs_parallel_gs_ratio", s.pool / s.parallelGs);
    Figure("pool_ms_per_small_file", s.pool / 100 * 1000, "ms");
    Figure("parallel_gs_ms_per_small_file", s.parallelGs / 100 * 1000, "ms");
    fs::remove_all(folder);
}

// Only the 10 large figures against gs through xargs and engine=single.
void BenchLargeOnly()
{
    const std::string folder = MakeTempFolder("pool-large");
    const Comparison l = Compare(folder + "/large", 10, LargeFigure, 3, true, true);
    Figure("pool_10_large_vs_parallel_gs_ratio", l.pool / l.parallelGs);
    Figure("pool_10_large_vs_single_ratio", l.pool / l.single);
    Figure("pool_pdf_mismatches_10_large", l.mismatches);
    fs::remove_all(folder);
}

// Runs in a process of its own, so that the peak memory it reports is this run's alone.
void BenchThousand()
{
    const std::string folder = MakeTempFolder("pool-1000");
    const std::vector<std::string> files = WriteFigures(folder + "/pool", 1000, figures::Small);
    PeakMemory memory;
    const RunTimes t = WorkerRun(files, ConversionEngine::Parallel);
    Figure("pool_1000_program_and_ghostscripts_peak_rss_mib", memory.StopMib(), "MiB");
    Figure("pool_1000_small_seconds", t.total, "s");
    const std::vector<std::string> single = WriteFigures(folder + "/single", 1000, figures::Small);
    const RunTimes alone = WorkerRun(single, ConversionEngine::Single);
    Figure("pool_1000_small_vs_single_ratio", t.total / alone.total);
    Figure("pool_pdf_mismatches_1000_small", Mismatches(single, files));
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv)
{
    // A part of the benchmark on its own; bench/run's --benchmark_ options choose none.
    const std::string mode = argc == 2 && std::strncmp(argv[1], "--benchmark_", 12) != 0 ? argv[1] : "";
    const bool thousand = mode == "--thousand";
    const bool pinned = mode == "--pinned";
    const bool smallOnly = mode == "--small";
    const bool largeOnly = mode == "--large";
    pid_t child = -1;
    if (mode.empty()) {
        // The run of 1,000 first, while this process is small: a child starts with its parent's
        // peak memory.
        child = fork();
        if (child == 0) {
            execl(argv[0], argv[0], "--thousand", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    testutil::UseOffscreenPlatformUnlessSet();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    toolkit::ApplyDesignFont();
    benchfig::CountingDialogs dialogs;
    toolkit::SetDialogProvider(&dialogs);
    Settings.GsOnPath = false;
    Settings.GsExecutable = "/usr/bin/gs";
    if (thousand)
        BenchThousand();
    else if (pinned)
        BenchPinned();
    else if (smallOnly)
        BenchSmallOnly();
    else if (largeOnly)
        BenchLargeOnly();
    else if (mode == "--mixed")   // the mixed set on every core only
        BenchMixed("");
    else if (mode == "--mixed-pinned")
        BenchMixed("_" + std::to_string(platform::ProcessorCount()) + "_cores");
    else if (mode == "--cpu")   // the forked figures' processor time only
        BenchForkedCpu();
    else
        BenchSmallAndLarge(argv[0]);
    toolkit::SetDialogProvider(nullptr);
    if (dialogs.messages > 0)
        std::fprintf(stderr, "%d messages\n", dialogs.messages);
    return dialogs.messages == 0 ? 0 : 1;
}
