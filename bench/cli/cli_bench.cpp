// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert as a build tool runs it: a folder of 100 small figures against a shell loop
// of epstopdf over copies of them, and the program's own start cost on one figure over what
// Ghostscript alone takes for it.
#include "config/Settings.h"
#include "bench/batch/RealLookingFigures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Figure(const char* name, double value, const char* unit = "")
{
    std::printf("figure: %s = %.4g%s%s\n", name, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_cli: %s\n", why.c_str());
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
    const std::string program = VELLORA_PROGRAM;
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

    // One figure: the program's run against Ghostscript's own on the same figure, as VELLORA
    // starts it (the built-in parameters, safe mode, the page of the box).
    const std::string one = root + "/one.eps";
    Write(one, figures::Small(0));
    const std::string alone = "gs -dSAFER -dAutoRotatePages=/None " + std::string(kDefaultGsParameters) +
                              " -dEPSCrop -sOutputFile=" + Quoted(root + "/alone.pdf") + " -f " + Quoted(one);
    const double ghostscript = MedianOf(21, alone);
    const double started = MedianOf(21, convert + Quoted(one));
    Figure("cli_start_ms", (started - ghostscript) * 1000, "ms");
    Figure("cli_one_figure_ms", started * 1000, "ms");
    Figure("gs_epscrop_one_figure_ms", ghostscript * 1000, "ms");
    fs::remove_all(root);
    return 0;
}
