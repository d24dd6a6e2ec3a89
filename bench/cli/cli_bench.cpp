// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert as a build tool runs it: a folder of 100 small figures against a shell loop
// of epstopdf over copies of them; one figure against Ghostscript alone, without the server, with
// none running yet and with one ready; and make converting 100 figures one call each against one
// call for the folder. The servers the runs leave are kept in the benchmark's own folder and ended
// with it.
#include "config/Settings.h"
#include "bench/batch/RealLookingFigures.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Figure(const char* name, double value, const char* unit = "")
{
    std::printf("figure: %s = %.4g%s%s\n", name, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}

// The benchmark's own folder, removed at its end, a failed one's too: the servers in it end with it.
std::string benchFolder;

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_cli: %s\n", why.c_str());
    if (!benchFolder.empty())
        fs::remove_all(benchFolder);
    std::exit(1);
}

std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Seconds the shell command took; it must succeed.
double Timed(const std::string& command)
{
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("failed: " + command);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of runs timings of command, after prepare (not timed) before each.
double MedianOf(int runs, const std::string& command, const std::string& prepare = "")
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (!prepare.empty())
            Timed(prepare);
        times.push_back(Timed(command));
    }
    return Median(times);
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// count figures in dir, named as a build would have them.
void WriteFigures(const std::string& dir, int count)
{
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/fig%03d.eps", i);
        Write(dir + name, figures::Small(i));
    }
}

int PdfCount(const std::string& dir)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().extension() == ".pdf";
    return count;
}

// The processes started to serve a socket in folder: the servers, their runs and their figures.
std::vector<pid_t> ServingIn(const std::string& folder)
{
    const std::string option = "--serve=" + folder + "/";
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string word;
        if (std::getline(in, word, '\0') && std::getline(in, word, '\0') && word.compare(0, option.size(), option) == 0)
            found.push_back(std::stoi(name));
    }
    return found;
}

// Ends every server in folder, and waits until it has gone: the next run finds none.
void EndServers(const std::string& folder)
{
    for (std::vector<pid_t> serving; !(serving = ServingIn(folder)).empty();) {
        for (pid_t pid : serving)
            kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder + "/vellora", ec))
        fs::remove_all(entry.path(), ec);
}

// Waits until a server in folder is ready (its socket is there).
void AwaitServer(const std::string& folder)
{
    for (int i = 0; i < 10000; ++i) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder + "/vellora", ec)) {
            if (entry.is_socket())
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Fail("no server became ready");
}

int Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Interleaved rounds of several ways of doing one thing: each round takes every way in turn, after
// its own preparation; a way's figure is the best round's median.
struct Way {
    std::string command;
    std::function<void()> prepare;
    std::vector<double> medians;
};

void Interleave(std::vector<Way*> ways, int rounds, int perRound)
{
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::vector<double>> times(ways.size());
        for (int i = 0; i < perRound; ++i) {
            for (size_t w = 0; w < ways.size(); ++w) {
                if (ways[w]->prepare)
                    ways[w]->prepare();
                times[w].push_back(Timed(ways[w]->command));
            }
        }
        for (size_t w = 0; w < ways.size(); ++w)
            ways[w]->medians.push_back(Median(times[w]));
    }
}

double Best(const Way& way)
{
    return *std::min_element(way.medians.begin(), way.medians.end());
}

std::string MakeTempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "vellora-bench-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Fail("no temporary folder");
    return pattern;
}

}  // namespace

int main()
{
    const std::string root = MakeTempFolder();
    benchFolder = root;
    const std::string program = VELLORA_PROGRAM;
    // The servers the runs leave, in a folder of the benchmark's own: none of the user's is met.
    const std::string servers = root + "/run";
    fs::create_directory(servers);
    fs::permissions(servers, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", servers.c_str(), 1);
    const int cores = Cores();
    Figure("cli_cores", cores, "cores");
    // The built-in configuration, named so that a developer's own one cannot change the figures.
    const std::string config = root + "/bench.config";
    Write(config, "[vellora]\r\nparameters=" + std::string(kDefaultGsParameters) + "\r\nghostscript=/usr/bin/gs\r\n");
    const std::string convert = Quoted(program) + " --convert --quiet --config=" + Quoted(config) + " ";

    const std::string ours = root + "/vellora", theirs = root + "/epstopdf";
    WriteFigures(ours, 100);
    WriteFigures(theirs, 100);
    WriteFigures(root + "/warm", 4);
    Timed(convert + Quoted(root + "/warm"));   // Ghostscript's files into the page cache
    const double vellora = MedianOf(3, convert + Quoted(ours), "rm -f " + Quoted(ours) + "/*.pdf");
    if (PdfCount(ours) != 100)
        Fail("vellora --convert did not write 100 PDFs");
    if (std::system("command -v epstopdf >/dev/null") != 0)
        Fail("epstopdf is missing: bench/cli/setup.sh installs it");
    const double epstopdf = MedianOf(3, "cd " + Quoted(theirs) + " && for f in *.eps; do epstopdf \"$f\" || exit 1; done",
                                     "rm -f " + Quoted(theirs) + "/*.pdf");
    if (PdfCount(theirs) != 100)
        Fail("the epstopdf loop did not write 100 PDFs");
    Figure("cli_100_small_vs_epstopdf_loop_ratio", vellora / epstopdf);
    Figure("cli_100_small_s", vellora, "s");
    Figure("epstopdf_loop_100_small_s", epstopdf, "s");

    // One figure to --outfile as a build asks for it: Ghostscript alone on the same figure, as
    // VELLORA starts it (the built-in parameters, safe mode, the page of the box); the program
    // without the server (each figure its own Ghostscript, as before the server); with no server
    // running (the first call of a build, which leaves one); and with one ready.
    const std::string one = root + "/one.eps";
    Write(one, figures::Small(0));
    const std::string outfile = " --outfile=" + Quoted(root + "/one.pdf") + " " + Quoted(one);
    Way gs{"gs -dSAFER -dAutoRotatePages=/None " + std::string(kDefaultGsParameters) + " -dEPSCrop -sOutputFile=" +
               Quoted(root + "/alone.pdf") + " -f " + Quoted(one),
           {}, {}};
    Way alone{convert + "--no-server" + outfile, {}, {}};
    Way cold{convert + outfile, [&] { EndServers(servers); }, {}};
    Way warm{convert + outfile, [&] { AwaitServer(servers); }, {}};
    Interleave({&gs, &alone, &cold, &warm}, 3, 7);
    Figure("cli_start_ms", (Best(alone) - Best(gs)) * 1000, "ms");
    Figure("cli_one_figure_ms", Best(alone) * 1000, "ms");
    Figure("cli_one_figure_cold_ms", Best(cold) * 1000, "ms");
    Figure("cli_one_figure_warm_ms", Best(warm) * 1000, "ms");
    Figure("gs_epscrop_one_figure_ms", Best(gs) * 1000, "ms");
    Figure("cli_one_figure_cold_vs_no_server_ratio", Best(cold) / Best(alone));
    Figure("cli_one_figure_warm_vs_gs_ratio", Best(warm) / Best(gs));

    // 100 small figures by make, one call each with the README's rule, against one call for the
    // folder; each from a start with no server running, as a first build has it.
    const std::string built = root + "/make";
    WriteFigures(built, 100);
    // The rule's words as the README has them, without quotes (the paths here take none), so that
    // make starts the program itself, not through a shell.
    const auto makefile = [&](const std::string& options) {
        return "all: $(patsubst %.eps,%.pdf,$(wildcard *.eps))\n%.pdf: %.eps\n\t" + program +
               " --convert --quiet --config=" + config + " " + options + "--outfile=$@ $<\n";
    };
    Write(built + "/Makefile", makefile(""));
    Write(built + "/Makefile.alone", makefile("--no-server "));
    const std::string clean = "rm -f " + Quoted(built) + "/*.pdf";
    const auto fresh = [&] {
        Timed(clean);
        EndServers(servers);
    };
    // The same again with a server ready as each starts, as in a build a moment after the last: one
    // left by a call in the same current folder (a server serves the calls of its own folder).
    const auto readyIn = [&](const std::string& folder) {
        return [&, folder] {
            Timed(clean);
            EndServers(servers);
            Timed("cd " + Quoted(folder) + " && " + convert + outfile);
            AwaitServer(servers);
        };
    };
    const std::string jobs = " -j" + std::to_string(cores);
    Way folder{convert + Quoted(built), fresh, {}};
    Way make{"make -s" + jobs + " -C " + Quoted(built), fresh, {}};
    Way makeAlone{"make -s" + jobs + " -f Makefile.alone -C " + Quoted(built), fresh, {}};
    Way folderReady{folder.command, readyIn(fs::current_path().string()), {}};
    Way makeReady{make.command, readyIn(built), {}};
    Interleave({&folder, &make, &makeAlone, &folderReady, &makeReady}, 3, 1);
    if (PdfCount(built) != 100)
        Fail("make did not write 100 PDFs");
    Figure("make_100_small_vs_dir_ratio", Best(make) / Best(folder));
    Figure("make_100_small_no_server_vs_dir_ratio", Best(makeAlone) / Best(folder));
    Figure("make_100_small_ready_vs_dir_ready_ratio", Best(makeReady) / Best(folderReady));
    Figure("make_100_small_s", Best(make), "s");
    Figure("make_100_small_no_server_s", Best(makeAlone), "s");
    Figure("make_100_small_ready_s", Best(makeReady), "s");
    Figure("dir_100_small_s", Best(folder), "s");
    Figure("dir_100_small_ready_s", Best(folderReady), "s");
    EndServers(servers);
    fs::remove_all(root);
    return 0;
}
