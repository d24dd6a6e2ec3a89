// The batch engine against the per-file path on the same figures, each driven as the worker
// drives a file (rewrite, Ghostscript, check, commit beside the EPS; no window): 100 small
// figures, 10 large ones, a run of 1,000 with its memory, and whether both give the same PDFs.
#include "app/utils.h"
#include "bench/batch/RealLookingFigures.h"
#include "convert/BatchEngine.h"
#include "convert/EpsRewrite.h"
#include "convert/GsCommand.h"
#include "convert/PdfCheck.h"
#include "convert/PdfCommit.h"
#include "platform/Platform.h"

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

const char* const kInputName = "vellora.tmp-of-eps";
const char* const kOutputName = "vellora.tmp-of-pdf";

void Figure(const char* name, double value, const char* unit = "")
{
    std::printf("figure: %s = %.4g%s%s\n", name, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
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
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(folder + "/figure " + std::to_string(i) + ".eps");
        std::ofstream(files.back(), std::ios::binary) << make(i);
    }
    return files;
}

std::string PdfIn(const std::string& outDir, const std::string& eps)
{
    return outDir + "/" + platform::ChangeFileExt(platform::ExtractFileName(eps), ".pdf");
}

// The rewritten figure in the run's folder, and the size of its page.
bool Rewrite(const std::string& eps, const std::string& input, int64_t& width, int64_t& height)
{
    platform::DeleteFile(input);
    EpsRewrite rewrite({[] {}, [] { return false; }});
    if (rewrite.Prepare(eps, input) != cnv::kOk)
        return false;
    width = std::llabs(static_cast<int64_t>(rewrite.BoxRight) - rewrite.BoxLeft);
    height = std::llabs(static_cast<int64_t>(rewrite.BoxTop) - rewrite.BoxBottom);
    return true;
}

bool Commit(platform::File& pdf, const std::string& eps, const std::string& pdfPath)
{
    return pdfcommit::Commit(pdf, pdfPath, platform::faArchive, platform::IdentityOf(eps));
}

// One file the way the per-file path converts it: a Ghostscript of its own.
bool ConvertAlone(const std::string& folder, const std::string& input, const std::string& eps, const std::string& pdfPath)
{
    const std::string output = folder + "/" + kOutputName;
    platform::DeleteFile(output);
    const int exitCode = RunAndWait(gscommand::LaunchIn(folder, gscommand::ConversionArguments(output, input)), 0);
    platform::File pdf = exitCode == 0 ? platform::OpenRegularFile(output) : platform::File();
    const bool done = pdf.IsOpen() && pdfcheck::IsComplete(pdf) && Commit(pdf, eps, pdfPath);
    platform::DeleteFile(output);
    return done;
}

struct RunTimes {
    double total = 0;
    std::vector<double> perFigure;
    int handedBack = 0;
    int failed = 0;
};

RunTimes RunAlone(const std::vector<std::string>& files, const std::string& outDir)
{
    RunTimes times;
    const auto start = Clock::now();
    const platform::WorkFolder folder("vellora-");
    const std::string input = folder.Path() + "/" + kInputName;
    for (const std::string& eps : files) {
        const auto figureStart = Clock::now();
        int64_t width = 0, height = 0;
        if (!Rewrite(eps, input, width, height) || !ConvertAlone(folder.Path(), input, eps, PdfIn(outDir, eps)))
            ++times.failed;
        platform::DeleteFile(input);
        times.perFigure.push_back(Seconds(figureStart));
    }
    times.total = Seconds(start);
    return times;
}

RunTimes RunBatch(const std::vector<std::string>& files, const std::string& outDir)
{
    RunTimes times;
    const auto start = Clock::now();
    const platform::WorkFolder folder("vellora-");
    BatchEngine engine(folder);
    const std::string input = folder.Path() + "/" + kInputName;
    for (const std::string& eps : files) {
        const auto figureStart = Clock::now();
        int64_t width = 0, height = 0;
        bool done = Rewrite(eps, input, width, height);
        if (done) {
            BatchEngine::Result result = engine.Convert(input, width, height, {});
            if (result.verdict == BatchEngine::Verdict::Clean) {
                done = Commit(result.pdf.File(), eps, PdfIn(outDir, eps));
            } else {
                ++times.handedBack;
                done = ConvertAlone(folder.Path(), input, eps, PdfIn(outDir, eps));
            }
        }
        times.failed += done ? 0 : 1;
        platform::DeleteFile(input);
        times.perFigure.push_back(Seconds(figureStart));
    }
    times.total = Seconds(start);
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

int Mismatches(const std::vector<std::string>& files, const std::string& aloneDir, const std::string& batchDir)
{
    int mismatches = 0;
    for (const std::string& eps : files) {
        const std::string alone = Look(PdfIn(aloneDir, eps));
        if (alone.empty() || alone != Look(PdfIn(batchDir, eps))) {
            std::fprintf(stderr, "not the same PDF: %s\n", eps.c_str());
            ++mismatches;
        }
    }
    return mismatches;
}

void Report(const char* what, const RunTimes& t)
{
    std::fprintf(stderr, "%s: %.3f s for %zu files, %d handed back, %d failed\n", what, t.total, t.perFigure.size(),
                 t.handedBack, t.failed);
}

// Best of interleaved rounds, so that other load on the machine weighs on both alike.
struct Comparison {
    double alone = 1e9, batch = 1e9;
    int mismatches = 0;
    int handedBack = 0;
};

Comparison Compare(const std::vector<std::string>& files, const std::string& folder, int rounds)
{
    const std::string aloneDir = folder + "/alone", batchDir = folder + "/batch";
    fs::create_directory(aloneDir);
    fs::create_directory(batchDir);
    Comparison c;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                const RunTimes t = RunAlone(files, aloneDir);
                Report("per file", t);
                c.alone = std::min(c.alone, t.total);
            } else {
                const RunTimes t = RunBatch(files, batchDir);
                Report("batch", t);
                c.batch = std::min(c.batch, t.total);
                c.handedBack = t.handedBack;
            }
        }
    }
    c.mismatches = Mismatches(files, aloneDir, batchDir);
    return c;
}

std::string LargeFigure(int index)
{
    const size_t megabyte = 1 << 20;
    return figures::Large(index, 2 * megabyte + static_cast<size_t>(index) * 10 * megabyte / 9);
}

int BenchSmallAndLarge()
{
    const std::string folder = MakeTempFolder("batch");
    const std::vector<std::string> small = WriteFigures(folder, 100, figures::Small);
    RunAlone({small.begin(), small.begin() + 4}, folder);   // Ghostscript's files into the page cache
    const Comparison s = Compare(small, folder, 3);
    Figure("batch_100_small_vs_per_file_ratio", s.batch / s.alone);
    Figure("batch_ms_per_small_file", s.batch / small.size() * 1000, "ms");
    Figure("batch_small_handed_back", s.handedBack);

    const std::string largeFolder = MakeTempFolder("batch-large");
    const std::vector<std::string> large = WriteFigures(largeFolder, 10, LargeFigure);
    const Comparison l = Compare(large, largeFolder, 2);
    Figure("batch_large_vs_per_file_ratio", l.batch / l.alone);
    Figure("batch_pdf_mismatches", s.mismatches + l.mismatches);
    fs::remove_all(folder);
    fs::remove_all(largeFolder);
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs in a process of its own, so that the peak memory it reports is this run's alone.
int BenchThousand()
{
    const std::string folder = MakeTempFolder("batch-1000");
    const std::vector<std::string> files = WriteFigures(folder, 1000, figures::Small);
    const std::string out = folder + "/out";
    fs::create_directory(out);
    const RunTimes t = RunBatch(files, out);
    Report("batch of 1000", t);
    const std::vector<double> first(t.perFigure.begin(), t.perFigure.begin() + 100);
    const std::vector<double> last(t.perFigure.end() - 100, t.perFigure.end());
    // Medians: the first figure carries Ghostscript's start, and a moment of load elsewhere
    // should not decide the figure either way.
    std::fprintf(stderr, "median ms per figure: first 100 %.3f, last 100 %.3f\n", Median(first) * 1000,
                 Median(last) * 1000);
    Figure("batch_1000_last_vs_first_100_ms_ratio", Median(last) / Median(first));
    struct rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    Figure("batch_1000_ghostscript_peak_rss_mib", children.ru_maxrss / 1024.0, "MiB");
    Figure("batch_1000_program_peak_rss_mib", self.ru_maxrss / 1024.0, "MiB");
    fs::remove_all(folder);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings.GsOnPath = false;
    Settings.GsExecutable = "/usr/bin/gs";
    if (argc == 2 && std::strcmp(argv[1], "--thousand") == 0)
        return BenchThousand();
    // The run of 1,000 first, while this process is small: a child starts with its parent's
    // peak memory.
    const pid_t child = fork();
    if (child == 0) {
        execl(argv[0], argv[0], "--thousand", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    BenchSmallAndLarge();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
