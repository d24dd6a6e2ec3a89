// SPDX-License-Identifier: GPL-3.0-or-later
// Both engines through the program's worker, headless, as a user's run goes (the progress dialog
// offscreen and its worker: rewrite, Ghostscript, check, commit beside each EPS), on the same
// inputs, interleaved: 100 small real-looking figures, 10 large ones, a run of 1,000 with its
// memory, and whether both give the same PDFs.
#include "config/Settings.h"
#include "bench/batch/RealLookingFigures.h"
#include "convert/ui/Convert.h"
#include "platform/Platform.h"
#include "tests/support/Headless.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

std::vector<std::string> WriteFigures(const std::string& folder, int count, std::string (*make)(int))
{
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(folder + "/figure " + std::to_string(i) + ".eps");
        std::ofstream(files.back(), std::ios::binary) << make(i);
    }
    return files;
}

// Every message a run shows is a figure that failed: counted, shown on the error output, answered.
class CountingDialogs : public toolkit::DialogProvider {
public:
    int messages = 0;
    toolkit::MsgResult ShowMessage(const toolkit::MessageRequest& request) override
    {
        ++messages;
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        return toolkit::MsgResult::Ok;
    }
    bool RunFileDialog(const toolkit::FileDialogOptions&, std::vector<std::string>&) override { return false; }
};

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

// One run over files on the engine, as the main window starts one; the PDFs of an earlier run
// are removed first, so that every run writes new ones.
RunTimes WorkerRun(const std::vector<std::string>& files, ConversionEngine engine)
{
    for (const std::string& eps : files)
        platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
    Settings.Engine = engine;
    // The program is chosen before the clock starts, as the Convert command chooses it before the run.
    const ConversionSettings settings = config::ConversionSettingsOf(Settings);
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

int Mismatches(const std::vector<std::string>& alone, const std::vector<std::string>& batch)
{
    int mismatches = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        const std::string look = Look(platform::ChangeFileExt(alone[i], ".pdf"));
        if (look.empty() || look != Look(platform::ChangeFileExt(batch[i], ".pdf"))) {
            std::fprintf(stderr, "not the same PDF: %s\n", batch[i].c_str());
            ++mismatches;
        }
    }
    return mismatches;
}

// Best of interleaved rounds, so that other load on the machine weighs on both alike. Each
// engine has its own copy of the same figures, so that the last PDFs of both can be compared.
struct Comparison {
    double alone = 1e9, batch = 1e9;
    int mismatches = 0;
};

Comparison Compare(const std::string& folder, int count, std::string (*make)(int), int rounds)
{
    const std::vector<std::string> alone = WriteFigures(folder + "/alone", count, make);
    const std::vector<std::string> batch = WriteFigures(folder + "/batch", count, make);
    Comparison c;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool single = (side + round) % 2 == 0;
            const RunTimes t = WorkerRun(single ? alone : batch, single ? ConversionEngine::Single : ConversionEngine::Batch);
            std::fprintf(stderr, "%s: %.3f s for %zu files\n", single ? "per file" : "batch", t.total, t.perFigure.size());
            (single ? c.alone : c.batch) = std::min(single ? c.alone : c.batch, t.total);
        }
    }
    c.mismatches = Mismatches(alone, batch);
    return c;
}

std::string LargeFigure(int index)
{
    const size_t megabyte = 1 << 20;
    return figures::Large(index, 2 * megabyte + static_cast<size_t>(index) * 10 * megabyte / 9);
}

void BenchSmallAndLarge()
{
    const std::string folder = MakeTempFolder("batch");
    WorkerRun(WriteFigures(folder + "/warm", 4, figures::Small), ConversionEngine::Single);   // Ghostscript's files into the page cache
    const Comparison s = Compare(folder, 100, figures::Small, 3);
    Figure("batch_100_small_vs_per_file_ratio", s.batch / s.alone);
    Figure("batch_ms_per_small_file", s.batch / 100 * 1000, "ms");
    Figure("per_file_ms_per_small_file", s.alone / 100 * 1000, "ms");

    const Comparison l = Compare(folder + "/large", 10, LargeFigure, 2);
    Figure("batch_large_vs_per_file_ratio", l.batch / l.alone);
    Figure("batch_pdf_mismatches", s.mismatches + l.mismatches);
    fs::remove_all(folder);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs in a process of its own, so that the peak memory it reports is this run's alone.
void BenchThousand()
{
    const std::string folder = MakeTempFolder("batch-1000");
    const std::vector<std::string> files = WriteFigures(folder, 1000, figures::Small);
    const RunTimes t = WorkerRun(files, ConversionEngine::Batch);
    std::fprintf(stderr, "batch of 1000: %.3f s\n", t.total);
    if (t.perFigure.size() == files.size()) {
        const std::vector<double> first(t.perFigure.begin(), t.perFigure.begin() + 100);
        const std::vector<double> last(t.perFigure.end() - 100, t.perFigure.end());
        // Medians: the first figure carries Ghostscript's start, and a moment of load elsewhere
        // should not decide the figure either way.
        std::fprintf(stderr, "median ms per figure: first 100 %.3f, last 100 %.3f\n", Median(first) * 1000,
                     Median(last) * 1000);
        Figure("batch_1000_last_vs_first_100_ms_ratio", Median(last) / Median(first));
    }
    struct rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    Figure("batch_1000_ghostscript_peak_rss_mib", children.ru_maxrss / 1024.0, "MiB");
    Figure("batch_1000_program_peak_rss_mib", self.ru_maxrss / 1024.0, "MiB");
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool thousand = argc == 2 && std::strcmp(argv[1], "--thousand") == 0;
    pid_t child = -1;
    if (!thousand) {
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
    CountingDialogs dialogs;
    toolkit::SetDialogProvider(&dialogs);
    Settings.GsOnPath = false;
    Settings.GsExecutable = "/usr/bin/gs";
    if (thousand)
        BenchThousand();
    else
        BenchSmallAndLarge();
    toolkit::SetDialogProvider(nullptr);
    if (dialogs.messages > 0)
        std::fprintf(stderr, "%d messages\n", dialogs.messages);
    return dialogs.messages == 0 ? 0 : 1;
}
