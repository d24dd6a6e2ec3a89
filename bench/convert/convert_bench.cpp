// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion's costs: the streamed rewrite of a 1 GiB EPS against a plain copy of it, the
// rewrite's peak memory, the commit of a 1 GiB PDF against a plain copy, and a run of 50 small
// files through the worker against Ghostscript's own time on the same rewritten files.
#include "config/Settings.h"
#include "convert/CnvThread.h"
#include "convert/ui/Convert.h"
#include "formats/EpsRewrite.h"
#include "convert/PdfCommit.h"
#include "platform/Attributes.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "tests/support/Headless.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QCoreApplication>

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

void Figure(const char* name, double value, const char* unit = "")
{
    std::printf("figure: %s = %.4g%s%s\n", name, value, *unit ? " " : "", unit);
    std::fflush(stdout);
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vellora-bench-convert-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::exit(1);
    return pattern;
}

// A figure header, then 1 GiB of mixed text and binary bytes.
void MakeBigEps(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 72 90 540 702\n%%EndComments\n";
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < 1024; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// With flushed, the copy is on the disk at the end, as a committed PDF must be.
double PlainCopy(const std::string& from, const std::string& to, bool flushed = false)
{
    const auto start = Clock::now();
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::vector<char> buffer(1 << 20);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        std::fwrite(buffer.data(), 1, got, out);
    if (flushed)
        fdatasync(fileno(out));
    std::fclose(in);
    std::fclose(out);
    return Seconds(start);
}

// The rewrite as the worker runs it: on a worker thread, handing over to the user-interface
// thread before every read.
class RewriteWorker : public toolkit::Thread {
public:
    RewriteWorker(std::string eps, std::string temp, double& seconds)
        : eps_(std::move(eps)), temp_(std::move(temp)), seconds_(seconds) {}

protected:
    void Execute() override
    {
        EpsRewrite rewrite({[] { Synchronize([] {}); }, [] { return false; }});
        const auto start = Clock::now();
        result_ = rewrite.Prepare(eps_, temp_);
        seconds_ = Seconds(start);
    }
    void Finish() override
    {
        if (result_ != RewriteResult::Ok)
            std::fprintf(stderr, "rewrite failed: %d\n", static_cast<int>(result_));
        QCoreApplication::quit();
    }

private:
    std::string eps_, temp_;
    double& seconds_;
    RewriteResult result_ = RewriteResult::Ok;
};

double StreamedRewrite(const std::string& eps, const std::string& temp)
{
    double seconds = 0;
    platform::DeleteFile(temp);
    (new RewriteWorker(eps, temp, seconds))->Start();
    QCoreApplication::exec();
    toolkit::Thread::WaitForAll();
    return seconds;
}

// Child process: only the rewrite, so that its peak memory is the rewrite's.
int RewriteChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StreamedRewrite(argv[2], argv[3]);
    return 0;
}

double PeakRssOfRewriteChild(const char* self, const std::string& eps, const std::string& temp)
{
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, "--rewrite-child", eps.c_str(), temp.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss / 1024.0;   // kilobytes to MiB
}

void BenchRewrite(const char* self)
{
    const std::string folder = MakeTempFolder();
    const std::string eps = folder + "/big.eps", copy = folder + "/copy.eps", temp = folder + "/vellora.tmp-of-eps";
    MakeBigEps(eps);
    double copyBest = 1e9, rewriteBest = 1e9;
    // Alternating the order keeps the page cache and the file system's own clean-up fair to both.
    for (int round = 0; round < 4; ++round) {
        platform::DeleteFile(copy);
        platform::DeleteFile(temp);
        sync();
        if (round % 2 == 0) {
            copyBest = std::min(copyBest, PlainCopy(eps, copy));
            rewriteBest = std::min(rewriteBest, StreamedRewrite(eps, temp));
        } else {
            rewriteBest = std::min(rewriteBest, StreamedRewrite(eps, temp));
            copyBest = std::min(copyBest, PlainCopy(eps, copy));
        }
    }
    platform::DeleteFile(copy);
    std::fprintf(stderr, "1 GiB: plain copy %.3f s, streamed rewrite %.3f s\n", copyBest, rewriteBest);
    Figure("rewrite_1gib_vs_copy_ratio", rewriteBest / copyBest);
    platform::DeleteFile(temp);
    Figure("rewrite_peak_rss_mib", PeakRssOfRewriteChild(self, eps, temp), "MiB");
    std::filesystem::remove_all(folder);
}

// Putting a finished 1 GiB PDF beside its EPS (copied from the run's folder, flushed, renamed)
// against a plain copy of the same file that is flushed too: the flush is the price of a PDF
// that survives a crash, whoever writes it; the copy and the rename are this design's own.
void BenchCommit()
{
    const std::string work = MakeTempFolder(), target = MakeTempFolder();
    const std::string pdf = work + "/out.pdf", copy = target + "/copy.pdf", committed = target + "/fig.pdf";
    MakeBigEps(pdf);
    double copyBest = 1e9, flushedBest = 1e9, commitBest = 1e9;
    auto commit = [&] {
        platform::File file = platform::OpenRegularFile(pdf);
        const auto start = Clock::now();
        if (!pdfcommit::Commit(file, committed, platform::faArchive, {}))
            std::fprintf(stderr, "commit failed\n");
        return Seconds(start);
    };
    // Alternating the order keeps the page cache and the disk's own work fair to each.
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 3; ++step) {
            platform::DeleteFile(copy);
            platform::DeleteFile(committed);
            sync();
            switch ((step + round) % 3) {
            case 0: copyBest = std::min(copyBest, PlainCopy(pdf, copy)); break;
            case 1: flushedBest = std::min(flushedBest, PlainCopy(pdf, copy, true)); break;
            default: commitBest = std::min(commitBest, commit()); break;
            }
        }
    }
    std::fprintf(stderr, "1 GiB: plain copy %.3f s, flushed copy %.3f s, commit %.3f s\n", copyBest, flushedBest,
                 commitBest);
    Figure("commit_1gib_pdf_vs_copy_ratio", commitBest / flushedBest);
    Figure("commit_1gib_pdf_vs_unflushed_copy_ratio", commitBest / copyBest);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(target);
}

// 50 small figures through the dialog and its worker on the per-file path (engine=single), as a
// user's run goes. Ghostscript is reached through gs_timer, which logs Ghostscript's own time in
// this same run, so that other load on the machine weighs on both sides alike.
struct RunTimes {
    double total = 0;
    double ghostscript = 0;
};

RunTimes WorkerRun(const std::vector<std::string>& files, const std::string& log)
{
    platform::DeleteFile(log);
    setenv("VELLORA_GS_TIMES", log.c_str(), 1);
    // The program is chosen before the clock starts, as the Convert command chooses it before the run.
    const ConversionSettings settings =
        config::ConversionSettingsOf(Settings, ProbeGhostscript(config::GsCandidatesOf(Settings)));
    TCnvForm form;
    const auto start = Clock::now();
    form.Run(files, settings);
    form.WaitForRun();
    RunTimes times;
    times.total = Seconds(start);
    unsetenv("VELLORA_GS_TIMES");
    std::ifstream in(log);
    int runs = 0;
    for (double t; in >> t; ++runs)
        times.ghostscript += t;
    if (runs != static_cast<int>(files.size()))
        std::fprintf(stderr, "Ghostscript ran %d times for %zu files\n", runs, files.size());
    for (const std::string& eps : files)
        platform::DeleteFile(platform::ChangeFileExt(eps, ".pdf"));
    return times;
}

void BenchRun50()
{
    const std::string folder = MakeTempFolder();
    const std::string figure =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 200 300 350\n%%EndComments\n"
        "1 0 0 setrgbcolor newpath 100 200 moveto 200 200 lineto 200 350 lineto 100 350 lineto "
        "closepath fill\n/Helvetica findfont 12 scalefont setfont 110 300 moveto (figure) show\nshowpage\n";
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(folder + "/figure " + std::to_string(i) + ".eps");
        std::ofstream(files.back(), std::ios::binary) << figure;
    }
    Settings.GsOnPath = false;
    Settings.GsExecutable = VELLORA_GS_TIMER;
    Settings.Engine = ConversionEngine::Single;   // the per-file path: one Ghostscript per file, each timed
    WorkerRun(files, folder + "/times");   // warms Ghostscript's files in the page cache
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const RunTimes t = WorkerRun(files, folder + "/times");
        std::fprintf(stderr, "50 files: run %.3f s, Ghostscript's own %.3f s\n", t.total, t.ghostscript);
        best = std::min(best, t.total / t.ghostscript);
    }
    Figure("run_50_overhead_ratio", best);
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--rewrite-child") == 0)
        return RewriteChild(argc, argv);
    testutil::UseOffscreenPlatformUnlessSet();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    toolkit::ApplyDesignFont();
    BenchRewrite(argv[0]);
    BenchCommit();
    BenchRun50();
    return 0;
}
