// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion runs meeting real faults: a file system that fills up or takes no writes, EPS files
// that vanish or cannot be read, two runs in one folder at once, and a run killed midway. In
// every case the user's files stay as they were, except the PDF a good conversion writes.
#include "config/Settings.h"
#include "ghostscript/GsProcess.h"
#include "convert/ui/Convert.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "tests/faults/FaultSupport.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

using testutil::ReadFile;
using testutil::Shell;
using toolkit::MsgKind;
using toolkit::MsgResult;
namespace fs = std::filesystem;

namespace {

const std::string kDriver = VELLORA_CONVERT_DRIVER;
const std::string kEarlierPdf = "%PDF-1.4\n% the PDF of an earlier run\n%%EOF\n";

[[maybe_unused]] std::string Q(const std::string& s)
{
    return platform::QuoteArgument(s);
}

// Runs as the main window starts them, with Ghostscript found as at start-up.
class ConvertFaults : public testutil::ConversionRun {
protected:
    void SetUp() override
    {
        ConversionRun::SetUp();
        SettingsRecord atStart;
        atStart.GsOnPath = ProbeGsOnPath();
        settings_ = config::ConversionSettingsOf(atStart, ProbeGhostscript(config::GsCandidatesOf(atStart)));
    }
    void NeedMount()
    {
        if (const std::string why = faults::WhyNoMount(); !why.empty())
            GTEST_SKIP() << why;
    }
};

// A run of two files or more goes through every way of converting one, with the same outcome.
class ConvertFaultsOnEachEngine : public testutil::OnEachEngine<ConvertFaults> {};
INSTANTIATE_TEST_SUITE_P(Engines, ConvertFaultsOnEachEngine, ::testing::ValuesIn(testutil::kEngines),
                         testutil::EngineName);

// The driver program, converting with the engine of the parameter.
class DriverOnEachEngine : public ::testing::TestWithParam<ConversionEngine> {
protected:
    std::string Driver() const
    {
        switch (GetParam()) {
        case ConversionEngine::Single: return Q(kDriver) + " --engine=single";
        case ConversionEngine::Fresh: return Q(kDriver) + " --engine=fresh";
        case ConversionEngine::Parallel: break;
        }
        return Q(kDriver);
    }
};
class ConvertFaultsTwoProcesses : public DriverOnEachEngine {};
INSTANTIATE_TEST_SUITE_P(Engines, ConvertFaultsTwoProcesses, ::testing::ValuesIn(testutil::kEngines),
                         testutil::EngineName);
#ifndef _WIN32   // permission bits and signals
class ConvertFaultsAsNobody : public DriverOnEachEngine {};
class ConvertFaultsKilled : public DriverOnEachEngine {};
INSTANTIATE_TEST_SUITE_P(Engines, ConvertFaultsAsNobody, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ConvertFaultsKilled, ::testing::ValuesIn(testutil::kEngines), testutil::EngineName);
#endif

std::string Message(const char* text, const std::string& path)
{
    return std::string(text) + "\r\r" + path;
}

}  // namespace

// The temporary folder or the figure's folder fills up: each step that cannot write says so,
// the earlier PDF stays, and neither folder keeps anything of the run's.
// A text for a pattern: every character that means something there stands for itself.
std::string Literal(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// What a message adds about a write to a full or a read-only file system, as a pattern: the
// system's words for it, in the language of the locale the tests run in.
#ifndef _WIN32
std::string FullWhy()
{
    return Literal("\r\r" + std::string(std::strerror(ENOSPC)));
}
std::string ReadOnlyWhy()
{
    return Literal("\r\r" + std::string(std::strerror(EROFS)));
}
#else
std::string FullWhy()
{
    return "\r\r[^\r]+";
}
std::string ReadOnlyWhy()
{
    return "\r\r[^\r]+";
}
#endif

TEST_F(ConvertFaults, DiskFillingUpLeavesTheEarlierPdfAndNoStrayFiles)
{
    NeedMount();
    if (IsSkipped())
        return;
    const std::string workFile = "TEMP/vellora-[a-z0-9]{12}/work/f[0-9]{9}/vellora\\.tmp-of-eps";
    const struct {
        const char* what;
        const char* folderSize;   // the figure's folder
        const char* tempSize;     // the system's temporary folder
        std::string eps;
        std::string message;      // a pattern; FOLDER and TEMP stand for the two folders
    } cases[] = {
        {"temporary EPS, whole file", "1m", "128k", faults::PaddedEps(160 * 1024), "Cannot write the file:\r\r" + workFile},
        {"temporary EPS, streamed", "4m", "1m", faults::PaddedEps(1100 * 1024), "Cannot write the file:\r\r" + workFile},
        {"Ghostscript's output", "4m", "256k", faults::EpsWithLargePdf(60000),
         "Ghostscript could not convert the file:\r\rFOLDER/fig\\.eps(\r\rError: [^\r]*)?"},
        {"PDF", "256k", "4m", faults::EpsWithLargePdf(60000), "Cannot write the file:\r\rFOLDER/fig\\.pdf" + FullWhy()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        faults::Tmpfs folder(c.folderSize), temp(c.tempSize);
        ASSERT_TRUE(folder.Mounted() && temp.Mounted());
#ifndef _WIN32
        const testutil::ScopedEnvironment tmpdir("TMPDIR", temp.Path());
#else
        const testutil::ScopedEnvironment tmpdir("TMP", temp.Path());
#endif
        const std::string eps = folder / "fig.eps", pdf = folder / "fig.pdf";
        testutil::WriteFile(eps, c.eps);
        testutil::WriteFile(pdf, kEarlierPdf);
        // The patterns name folders with slashes: the system's delimiter here.
        std::string message = std::regex_replace(c.message, std::regex("/"), Literal(std::string(1, platform::PathDelim)));
        message = std::regex_replace(message, std::regex("FOLDER"), Literal(folder.Path()));
        message = std::regex_replace(message, std::regex("TEMP"), Literal(temp.Path()));
        dialogs_.ExpectMessageMatching(MsgKind::Error, message, MsgResult::Ok);
        Run({eps});
        EXPECT_EQ(0u, dialogs_.Pending());
        EXPECT_EQ(kEarlierPdf, ReadFile(pdf));
        EXPECT_EQ(c.eps, ReadFile(eps));
        EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(folder.Path()));
        EXPECT_EQ("", faults::ListFolder(temp.Path()));
    }
}

TEST_F(ConvertFaults, ReadOnlyOutputFolderChangesNothing)
{
    NeedMount();
    if (IsSkipped())
        return;
    const struct {
        const char* what;
        std::string eps;
    } cases[] = {
        {"whole file", faults::SimpleEps(10, 20, 100, 50)},
        {"streamed", faults::PaddedEps(1100 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        faults::Tmpfs fs("4m");
        ASSERT_TRUE(fs.Mounted());
        testutil::WriteFile(fs / "fig.eps", c.eps);
        testutil::WriteFile(fs / "fig.pdf", kEarlierPdf);
        fs.RemountReadOnly();
        dialogs_.ExpectMessageMatching(MsgKind::Error, Literal(Message("Cannot write the file:", fs / "fig.pdf")) + ReadOnlyWhy(),
                                       MsgResult::Ok);
        Run({fs / "fig.eps"});
        EXPECT_EQ(0u, dialogs_.Pending());
        EXPECT_EQ(kEarlierPdf, ReadFile(fs / "fig.pdf"));
        EXPECT_EQ("fig.eps fig.pdf", faults::ListFolder(fs.Path()));
    }
}

TEST_P(ConvertFaultsOnEachEngine, EpsVanishingOrUnreadableAfterListing)
{
    testutil::TempDir dir;
    const std::string a = dir.Write("a.eps", faults::SimpleEps(0, 0, 60, 40));
    const std::string gone = dir.Write("gone.eps", faults::SimpleEps(0, 0, 10, 10));
    const std::string folder = dir.Write("folder.eps", faults::SimpleEps(0, 0, 10, 10));
    const std::string late = dir.Write("late.eps", faults::SimpleEps(0, 0, 10, 10));
    const std::string c = dir.Write("c.eps", faults::SimpleEps(5, 5, 30, 20));
    // Listed, then gone; or replaced by a folder of the same name; or removed while the run
    // reports the first of them.
    fs::remove(gone);
    fs::remove(folder);
    fs::create_directory(folder);
    dialogs_.ExpectMessage(MsgKind::Error, Message("Cannot open the file:", gone), MsgResult::Ok,
                           [&] { fs::remove(late); });
    dialogs_.ExpectMessage(MsgKind::Error, Message("Cannot open the file:", folder), MsgResult::Ok);
    dialogs_.ExpectMessage(MsgKind::Error, Message("Cannot open the file:", late), MsgResult::Ok);
    Run({a, gone, folder, late, c});
    EXPECT_EQ(0u, dialogs_.Pending());
    EXPECT_EQ("60 x 40", faults::PdfPageSize(dir / "a.pdf"));
    EXPECT_EQ("30 x 20", faults::PdfPageSize(dir / "c.pdf"));
    EXPECT_EQ("a.eps a.pdf c.eps c.pdf folder.eps", faults::ListFolder(dir.Path()));
}

#ifndef _WIN32
// Root reads and writes everything, so the run is made as user nobody by the driver program:
// one file it may not read, one folder it may not write.
TEST_P(ConvertFaultsAsNobody, UnreadableEpsAndFolderWithoutWriteAccess)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "switching to user nobody needs root";
    testutil::TempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string open = dir.MakeDir("open"), locked = dir.MakeDir("locked");
    const std::string ok = dir.Write("open/ok.eps", faults::SimpleEps(0, 0, 70, 30));
    const std::string secret = dir.Write("open/secret.eps", faults::SimpleEps(0, 0, 10, 10));
    const std::string fixed = dir.Write("locked/fixed.eps", faults::SimpleEps(0, 0, 10, 10));
    testutil::WriteFile(dir / "locked/fixed.pdf", kEarlierPdf);
    ASSERT_EQ(0, chmod(open.c_str(), 0777));
    ASSERT_EQ(0, chmod(secret.c_str(), 0));
    ASSERT_EQ(0, chmod(locked.c_str(), 0755));
    int rc = -1;
    const std::string out = Shell("cd / && runuser -u nobody -- " + Driver() + " " + Q(ok) + " " + Q(secret) + " " +
                                      Q(fixed) + " 2>/dev/null",
                                  &rc);
    if (out.find("started") == std::string::npos)
        GTEST_SKIP() << "cannot run a step as user nobody here";
    EXPECT_EQ("started\nmessage: Cannot open the file:||" + secret + "\nmessage: Cannot write the file:||" +
                  dir.Path() + "/locked/fixed.pdf||" + platform::AccessDeniedText() + "\ndone 2\n",
              out);
    EXPECT_EQ("70 x 30", faults::PdfPageSize(dir / "open/ok.pdf"));
    EXPECT_EQ(kEarlierPdf, ReadFile(dir / "locked/fixed.pdf"));
    EXPECT_EQ("ok.eps ok.pdf secret.eps", faults::ListFolder(open));
    EXPECT_EQ("fixed.eps fixed.pdf", faults::ListFolder(locked));
}
#endif

namespace {

struct Figure {
    std::string name;
    int left, bottom, width, height;
};

std::vector<Figure> Figures(int count)
{
    std::vector<Figure> figures;
    for (int i = 0; i < count; ++i)
        figures.push_back({(i % 3 == 0 ? "fig " : "fig") + std::to_string(i), 10 * i - 20, 5 * i, 40 + 13 * i, 30 + 7 * i});
    return figures;
}

std::string Size(const Figure& f)
{
    return std::to_string(f.width) + " x " + std::to_string(f.height);
}

}  // namespace

TEST_P(ConvertFaultsTwoProcesses, TwoRunsOverTheSameFolderAtOnce)
{
    testutil::TempDir dir;
    std::vector<std::string> files;
    std::set<std::string> expected;
    const std::vector<Figure> figures = Figures(10);
    for (const Figure& f : figures) {
        files.push_back(dir.Write(f.name + ".eps", faults::SimpleEps(f.left, f.bottom, f.width, f.height)));
        expected.insert(f.name + ".eps");
        expected.insert(f.name + ".pdf");
    }
    // Both started, then both read to their end.
    platform::Process runs[2];
    for (platform::Process& run : runs) {
        platform::LaunchOptions options;
        options.arguments = {kDriver};
        if (GetParam() == ConversionEngine::Single)
            options.arguments.push_back("--engine=single");
        options.arguments.insert(options.arguments.end(), files.begin(), files.end());
        options.pipeOutput = true;
        ASSERT_TRUE(run.Start(options));
    }
    for (platform::Process& run : runs) {
        std::string output, line;
        while (run.ReadLine(line, 120000) == platform::Process::ReadStatus::Line)
            output += line + "\n";
        EXPECT_EQ(0, run.Wait());
        EXPECT_EQ("started\ndone 0\n", output);
    }
    for (const Figure& f : figures)
        EXPECT_EQ(Size(f), faults::PdfPageSize(dir / (f.name + ".pdf"))) << f.name;
    std::string names;
    for (const auto& n : expected)
        names += (names.empty() ? "" : " ") + n;
    EXPECT_EQ(names, faults::ListFolder(dir.Path()));
}

#ifndef _WIN32
// A run killed by a signal, its Ghostscript found through /proc: POSIX's.
namespace {

// The processes whose parent is pid, with their command lines (words joined by blanks).
std::vector<std::pair<pid_t, std::string>> ChildrenOf(pid_t pid)
{
    std::vector<std::pair<pid_t, std::string>> children;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadFile(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != pid || state == 'Z')
            continue;
        std::string cmd = ReadFile(e.path() / "cmdline");
        for (char& ch : cmd)
            if (ch == '\0')
                ch = ' ';
        children.emplace_back(std::stoi(name), cmd);
    }
    return children;
}

bool Alive(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

template <class Pred>
bool WaitFor(Pred pred, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// The value of a variable in a running process's environment.
std::string EnvironmentOf(pid_t pid, const std::string& name)
{
    const std::string env = ReadFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string key = name + "=";
    for (size_t start = 0; start < env.size();) {
        const size_t end = std::min(env.find('\0', start), env.size());
        if (env.compare(start, key.size(), key) == 0)
            return env.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

// The folder of a figure of the one run whose folder lies in temp; empty when there is none.
std::string FigureFolderIn(const std::string& temp)
{
    std::error_code ec;
    for (const auto& run : fs::directory_iterator(temp, ec)) {
        std::error_code inner;
        for (const auto& figure : fs::directory_iterator(run.path() / "work", inner)) {
            if (figure.path().filename().string().rfind('f', 0) == 0)
                return figure.path().string();
        }
    }
    return {};
}

TEST_P(ConvertFaultsKilled, KilledDuringAConversion)
{
    testutil::TempDir dir;
    const std::string first = dir.Write("first.eps", faults::SimpleEps(0, 0, 50, 40));
    const std::string slowEps = faults::SlowEps(5);
    const std::string slow = dir.Write("slow.eps", slowEps);
    const std::string last = dir.Write("last.eps", faults::SimpleEps(0, 0, 20, 10));
    testutil::WriteFile(dir / "slow.pdf", kEarlierPdf);
    const std::string files = std::string(" ") + Q(first) + " " + Q(slow) + " " + Q(last);
    // A temporary folder of its own, so that no other test's run clears what this one leaves.
    testutil::TempDir temp;
    const testutil::ScopedEnvironment tmpdir("TMPDIR", temp.Path());

    const std::string pidText = Shell(Driver() + files + " >" + Q(dir / "log") + " 2>&1 & echo $!");
    const pid_t driver = std::stoi(pidText);
    std::vector<pid_t> gs;
    std::string workFolder;
    // Ghostscript is at work on the slow figure: the first PDF is done and a Ghostscript is
    // running, a fresh one or one forked from the helper.
    const bool busy = WaitFor(
        [&] {
            if (!platform::FileExists(dir / "first.pdf"))
                return false;
            gs.clear();
            for (const auto& [pid, cmd] : ChildrenOf(driver)) {
                if (cmd.find("-sOutputFile=") != std::string::npos)
                    workFolder = EnvironmentOf(pid, "TMPDIR");
                else if (cmd.find("vellora-gs-fork") == std::string::npos)
                    continue;
                gs.push_back(pid);
                for (const auto& child : ChildrenOf(pid))
                    gs.push_back(child.first);
            }
            return gs.size() > (GetParam() == ConversionEngine::Parallel ? 1u : 0u);
        },
        60);
    kill(driver, SIGKILL);
    ASSERT_TRUE(busy) << ReadFile(dir / "log");
    for (const pid_t pid : gs)
        EXPECT_TRUE(WaitFor([&] { return !Alive(pid); }, 10)) << "Ghostscript " << pid << " outlived the program";
    if (workFolder.empty())   // a forked figure's folder is not in its process's environment
        workFolder = FigureFolderIn(temp.Path());
    fs::remove(dir / "log");

    EXPECT_EQ(slowEps, ReadFile(slow));
    EXPECT_EQ(kEarlierPdf, ReadFile(dir / "slow.pdf"));
    EXPECT_EQ("50 x 40", faults::PdfPageSize(dir / "first.pdf"));
    EXPECT_EQ("first.eps first.pdf last.eps slow.eps slow.pdf", faults::ListFolder(dir.Path()))
        << "Ghostscript wrote in the run's own folder only";
    EXPECT_TRUE(std::regex_match(workFolder, std::regex(temp.Path() + "/vellora-[a-z0-9]{12}/work/f[0-9]{9}")))
        << workFolder;
    EXPECT_TRUE(fs::is_directory(workFolder)) << "a killed run leaves its folder";

    // The next run removes it and is not disturbed by it.
    int rc = -1;
    EXPECT_EQ("started\ndone 0\n", Shell(Driver() + files + " 2>/dev/null", &rc));
    EXPECT_FALSE(fs::exists(fs::path(workFolder).parent_path().parent_path()));
    EXPECT_EQ("100 x 50", faults::PdfPageSize(dir / "slow.pdf"));
    EXPECT_EQ("20 x 10", faults::PdfPageSize(dir / "last.pdf"));
    EXPECT_EQ(slowEps, ReadFile(slow));
    EXPECT_EQ("first.eps first.pdf last.eps last.pdf slow.eps slow.pdf", faults::ListFolder(dir.Path()));
}
#endif
