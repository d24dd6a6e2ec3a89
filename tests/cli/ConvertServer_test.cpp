// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert and the server a run leaves for the runs that follow, with the real Ghostscript
// and the real program: a later run of the same configuration is served, any other is not, one run's
// figures change nothing of another's, another user is refused, and a run converts as without a
// server when the server goes, ends its own figures on Ctrl+C, or is told not to use one. Each test
// keeps its servers in a folder of its own and ends them.
#include "cli/ConvertCommand.h"
#include "config/Settings.h"
#include "ghostscript/FigureGhostscript.h"
#include "ghostscript/ForkedGhostscript.h"
#include "ghostscript/GsServer.h"
#include "gsfork/GsServeProtocol.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/UserServer.h"
#include "tests/support/ConfigText.h"
#include "tests/support/OnEachEngine.h"
#include "tests/support/PdfLook.h"
#include "tests/support/PidLog.h"
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using testutil::PdfLook;
using testutil::ReadFile;
using testutil::TempDir;

namespace {

// A figure of a box of its own around body: a square drawn and the page shown after it.
std::string FigureAround(const std::string& body)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 90 50\n" + body +
           "\n0 0 1 setrgbcolor 10 10 30 20 rectfill showpage\n";
}

// Keeps its Ghostscript busy for a while, long enough to be seen at work.
const std::string kBusy = "0 1 40000000 { pop } for";
const std::string kEndless = "{ } loop";

// Waits until done says yes, looking every few milliseconds; false after a generous while, for a
// run that failed to come so far.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ConvertServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testutil::ForkingBuilt())
            GTEST_SKIP() << "this build forks no figures";
        saved_ = Settings;
        config_ = Config("");
    }
    void TearDown() override { Settings = saved_; }

    // A configuration of the real Ghostscript with the built-in parameters, then these lines.
    std::string Config(const std::string& lines)
    {
        return dir_.Write("c" + std::to_string(configs_++) + ".config", testutil::ConfigText(testutil::RealGs(), lines));
    }
    std::string Figure(const std::string& name, const std::string& body = "")
    {
        return dir_.Write(name, FigureAround(body));
    }
    // vellora --convert in this process, with the test's configuration unless the words name one.
    int Convert(std::vector<std::string> words)
    {
        if (std::none_of(words.begin(), words.end(), [](const std::string& w) { return w.rfind("--config=", 0) == 0; }))
            words.insert(words.begin(), "--config=" + config_);
        const ConvertOptionsParse parsed = ParseConvertOptions(words);
        EXPECT_EQ(ConvertOptionsParse::Outcome::Run, parsed.outcome) << parsed.error;
        out_.str("");
        return RunConvertCommand(parsed.options, {out_, false, 200});
    }
    // vellora --convert as a program of its own; its process id.
    pid_t StartProgram(std::vector<std::string> words)
    {
        words.insert(words.begin(), {VELLORA_PROGRAM, "--convert", "--quiet", "--config=" + config_});
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(0, posix_spawn(&pid, VELLORA_PROGRAM, nullptr, nullptr, argv.data(), environ));
        return pid;
    }
    static int ExitCodeOf(pid_t pid)
    {
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The sockets of the servers ready in the test's folder.
    std::vector<std::string> Sockets() const
    {
        std::vector<std::string> sockets;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(servers_.Path() + "/vellora", ec)) {
            if (entry.is_socket())
                sockets.push_back(entry.path().string());
        }
        return sockets;
    }
    // The one server a first run left, once it is ready; -1 when none comes.
    int ReadyServer()
    {
        const bool ready = Eventually([&] { return Sockets().size() == 1 && testutil::ServersIn(servers_.Path()).size() == 1; });
        return ready ? testutil::ServersIn(servers_.Path()).at(0) : -1;
    }
    // The most processes server had below it at once while work ran: its runs' and their figures'.
    static size_t MostBelowWhile(int server, const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::atomic<size_t> most{0};
        std::thread watcher([&] {
            for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
                most = std::max(most.load(), testutil::DescendantsOf(server).size());
        });
        work();
        done = true;
        watcher.join();
        return most;
    }

    testutil::OwnServersFolder servers_;
    TempDir dir_;
    std::string config_;
    std::ostringstream out_;   // what the last run in this process wrote
    int configs_ = 0;

private:
    SettingsRecord saved_;
};

// A first run of one figure converts it as it would without a server and leaves one; a later run
// of the same configuration has its figures forked there, each as a fresh Ghostscript writes it.
TEST_F(ConvertServer, ALaterRunIsServedByTheServerAnEarlierOneLeft)
{
    const std::string first = Figure("first.eps");
    EXPECT_EQ(0, Convert({first}));
    const std::string fresh = dir_.MakeDir("fresh");
    EXPECT_EQ(0, Convert({"--engine=single", "--outfile=" + fresh + "/first.pdf", first}));
    EXPECT_EQ(PdfLook(fresh + "/first.pdf"), PdfLook(dir_ / "first.pdf"));
    const int server = ReadyServer();
    ASSERT_GT(server, 0) << "the first run left a server";

    const std::vector<std::string> later = {
        Figure("busy.eps", kBusy), Figure("text.eps", "/Courier findfont 9 scalefont setfont 50 20 moveto (Ag) show"),
        Figure("cmyk.eps", "0 1 0 0 setcmykcolor 50 10 30 20 rectfill /Bookman-Light findfont 9 scalefont setfont "
                           "50 35 moveto (Bk) show")};
    EXPECT_GE(MostBelowWhile(server, [&] { EXPECT_EQ(0, Convert(later)); }), 2u) << "a run and its figure";
    for (const std::string& eps : later) {
        const std::string name = platform::ExtractFileName(platform::ChangeFileExt(eps, ".pdf"));
        EXPECT_EQ(0, Convert({"--engine=single", "--outfile=" + fresh + "/" + name, eps}));
        EXPECT_EQ(PdfLook(fresh + "/" + name), PdfLook(dir_ / name)) << name;
    }
    EXPECT_EQ(std::vector<int>{server}, testutil::ServersIn(servers_.Path())) << "one server for them all";
}

// A run whose parameters, dates, fonts or folder differ from the server's is not served by it, and
// gets what its own Ghostscript writes; nor does the server take another's hello on its socket.
TEST_F(ConvertServer, OnlyARunOfTheServersOwnConfigurationIsServed)
{
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    const std::string socket = Sockets().at(0);
    const std::string version = ReadFile(dir_ / "first.pdf").substr(0, 8);   // "%PDF-1.x" as the built-in words make it
    const std::string busy = Figure("busy.eps", kBusy);
    const std::string older = dir_.Write("older.config", "[vellora]\r\nparameters=" + std::string(kDefaultGsParameters) +
                                                             " -dCompatibilityLevel=1.4\r\nghostscript=" +
                                                             testutil::RealGs() + "\r\n");
    const std::string elsewhere = dir_.MakeDir("elsewhere");
    const std::string here = platform::CurrentDirectory();
    const struct {
        const char* what;
        std::vector<std::string> words;
        std::function<void(bool)> around;   // sets the run's surroundings up (true) and back (false)
        std::string pdfStarts;              // what its PDF has, as its own Ghostscript writes it
        bool served;
    } cases[] = {
        {"the same configuration", {busy}, [](bool) {}, version, true},
        {"other parameters", {"--config=" + older, busy}, [](bool) {}, "%PDF-1.4", false},
        {"the dates of a reproducible build", {busy},
         [](bool on) { testutil::SetEnvironment("SOURCE_DATE_EPOCH", on ? "86400" : nullptr); }, "D:19700102000000", false},
        {"another current folder", {busy}, [&](bool on) { std::filesystem::current_path(on ? elsewhere : here); },
         version, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DeleteFile(dir_ / "busy.pdf");
        c.around(true);
        const size_t below = MostBelowWhile(server, [&] { EXPECT_EQ(0, Convert(c.words)); });
        c.around(false);
        EXPECT_EQ(c.served, below > 0);
        EXPECT_NE(std::string::npos, ReadFile(dir_ / "busy.pdf").find(c.pdfStarts));
    }

    // Straight to its socket: only the hello of its own words is answered.
    const ConversionSettings own = config::ConversionSettingsOf(SettingsRecord(), testutil::RealGs());
    ConversionSettings other = own;
    other.parameters += " -dCompatibilityLevel=1.4";
    const auto answerTo = [&](const ConversionSettings& settings) {
        std::unique_ptr<platform::LineChannel> connection = platform::ConnectToOwnServer(socket);
        std::string line;
        const bool written = connection && connection->WriteInput(gsfork::HelloLine(
            {1, ForkedGhostscript::HelperArguments(settings, FigureGhostscript::kMemoryLimitBytes),
             GsServer::Surroundings()}));
        return written && connection->ReadLine(line, 20000) == platform::LineChannel::ReadStatus::Line ? line : "";
    };
    EXPECT_EQ(0u, answerTo(own).rfind("ready ", 0));
    EXPECT_EQ("", answerTo(other));
}

// A served run keeps its own limits: a server a run without a time limit left ends the figure of a
// later run with one at that run's limit, as the run's own Ghostscript would be ended.
TEST_F(ConvertServer, AServedRunKeepsItsOwnTimeLimit)
{
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    const std::string endless = Figure("endless.eps", kEndless);
    EXPECT_GT(MostBelowWhile(server, [&] { EXPECT_EQ(1, Convert({"--timeout=1", endless})); }), 0u);
    EXPECT_EQ("vellora: " + endless + ": Ghostscript did not finish the file within the time limit of 1 s\n", out_.str());
    EXPECT_FALSE(platform::PathExists(dir_ / "endless.pdf"));
}

// Hostile figures in one run, then figures that would show what they left, in another run of the
// same server: each of the later PDFs is what a fresh Ghostscript writes for it.
TEST_F(ConvertServer, AHostileFigureInOneRunChangesNothingOfAnothersFigures)
{
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    const std::string setglobal = "true systemdict /setglobal get exec ";
    const std::string local = " false systemdict /setglobal get exec";
    const std::vector<std::string> hostile = {
        Figure("h0.eps", "userdict /rectfill { pop pop pop pop } put userdict /show { pop } put"),
        Figure("h1.eps", setglobal + "globaldict /moveto { pop pop } put" + local),
        Figure("h2.eps", setglobal + "/Helvetica /Courier findfont definefont pop" + local),
        Figure("h3.eps", "Fontmap /Bookman-Light Fontmap /Courier get put { ISOLatin1Encoding 65 /B put } stopped pop"),
        Figure("h4.eps", "serverdict begin 0 exitserver /moveto { pop pop } def"),
        Figure("h5.eps", "<< /ColorConversionStrategy /Gray /ProcessColorModel /DeviceGray >> setdistillerparams"),
        Figure("h6.eps", "(0 0\\nready 1 1 1\\n) print flush 3 3 scale 45 rotate " + kBusy),
    };
    const std::string probe = "/Bookman-Light findfont 12 scalefont setfont 10 30 moveto (Ag) show "
                              "/Helvetica findfont dup length dict copy dup /Encoding ISOLatin1Encoding put /H exch "
                              "definefont 10 scalefont setfont 50 30 moveto (AB) show 0 1 0 setrgbcolor 60 5 20 10 rectfill";
    const std::vector<std::string> probes = {Figure("p0.eps", probe), Figure("p1.eps", probe + " " + kBusy)};
    EXPECT_GT(MostBelowWhile(server, [&] { Convert(hostile); }), 0u);
    EXPECT_GT(MostBelowWhile(server, [&] { EXPECT_EQ(0, Convert(probes)); }), 0u);
    const std::string fresh = dir_.MakeDir("fresh");
    for (const std::string& eps : probes) {
        const std::string name = platform::ExtractFileName(platform::ChangeFileExt(eps, ".pdf"));
        EXPECT_EQ(0, Convert({"--engine=single", "--outfile=" + fresh + "/" + name, eps}));
        EXPECT_EQ(PdfLook(fresh + "/" + name), PdfLook(dir_ / name)) << name;
    }
}

// The server takes no run of another user's, even one that reaches its socket with its own words.
TEST_F(ConvertServer, ARunOfAnotherUserIsRefused)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "a run as user nobody needs root";
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    ASSERT_GT(ReadyServer(), 0);
    const std::string socket = Sockets().at(0);
    // The way there opened to every user, as a careless setup might leave it.
    for (const std::string& path : {servers_.Path(), servers_.Path() + "/vellora"})
        ASSERT_EQ(0, chmod(path.c_str(), 0711));
    ASSERT_EQ(0, chmod(socket.c_str(), 0777));
    const std::string hello = gsfork::HelloLine(
        {1,
         ForkedGhostscript::HelperArguments(config::ConversionSettingsOf(SettingsRecord(), testutil::RealGs()),
                                            FigureGhostscript::kMemoryLimitBytes),
         GsServer::Surroundings()});
    // What the server answers a hello from a process as user (null: this one): its first bytes.
    const auto answerTo = [&](const passwd* user) {
        int pipe[2];
        EXPECT_EQ(0, ::pipe(pipe));
        const pid_t child = fork();
        if (child == 0) {
            close(pipe[0]);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            socket.copy(address.sun_path, socket.size());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            char answer[6] = {};
            if ((user && (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) ||
                connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                _exit(1);
            // A server that closed the connection already fails the write, which is no error here.
            [[maybe_unused]] const ssize_t sent = send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
            const ssize_t n = read(fd, answer, sizeof answer);
            _exit(write(pipe[1], answer, n > 0 ? static_cast<size_t>(n) : 0) >= 0 ? 0 : 1);
        }
        close(pipe[1]);
        char answer[6] = {};
        const ssize_t n = read(pipe[0], answer, sizeof answer);
        close(pipe[0]);
        EXPECT_EQ(0, ExitCodeOf(child)) << "the child reached the socket";
        return std::string(answer, n > 0 ? static_cast<size_t>(n) : 0);
    };
    EXPECT_EQ("ready ", answerTo(nullptr));
    EXPECT_EQ("", answerTo(nobody)) << "closed without a word";
}

// Runs that start at once, as make -j starts them, leave one server: the run that starts it
// converts as without one, and the others wait for it and are served.
TEST_F(ConvertServer, RunsStartedAtOnceLeaveOneServerAndTheRestAreServed)
{
    std::vector<pid_t> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(StartProgram({Figure("busy" + std::to_string(i) + ".eps", kBusy)}));
    std::set<int> servers, served;
    bool ended = false;
    while (!ended) {
        for (int server : testutil::ServersIn(servers_.Path())) {
            servers.insert(server);
            for (int run : testutil::ChildrenOf(server))
                served.insert(run);
        }
        ended = std::all_of(runs.begin(), runs.end(), [](pid_t run) {
            siginfo_t info {};
            return waitid(P_PID, static_cast<id_t>(run), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run;
        });
    }
    for (pid_t run : runs)
        EXPECT_EQ(0, ExitCodeOf(run));
    EXPECT_EQ(1u, servers.size());
    EXPECT_EQ(3u, served.size()) << "every run but the one that started the server";
    const std::string fresh = dir_.MakeDir("fresh");
    EXPECT_EQ(0, Convert({"--engine=single", "--outfile=" + fresh + "/busy.pdf", dir_ / "busy0.eps"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PdfLook(fresh + "/busy.pdf"), PdfLook(dir_ / ("busy" + std::to_string(i) + ".pdf")));
}

// A server killed while it forks a run's figures leaves the run converting them with fresh
// Ghostscripts: every figure gets its PDF and the run ends well.
TEST_F(ConvertServer, AServerKilledMidRunLeavesTheRunConverting)
{
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    std::vector<std::string> figures;
    for (int i = 0; i < 4; ++i)
        figures.push_back(Figure("busy" + std::to_string(i) + ".eps", kBusy));
    std::vector<std::string> words = {"--jobs=2"};
    words.insert(words.end(), figures.begin(), figures.end());
    const pid_t run = StartProgram(words);
    ASSERT_TRUE(Eventually([&] { return testutil::DescendantsOf(server).size() >= 2; })) << "figures under way";
    testutil::KillProcess(server);
    EXPECT_EQ(0, ExitCodeOf(run));
    const std::string fresh = dir_.MakeDir("fresh");
    EXPECT_EQ(0, Convert({"--engine=single", "--outfile=" + fresh + "/busy.pdf", figures[0]}));
    for (const std::string& eps : figures)
        EXPECT_EQ(PdfLook(fresh + "/busy.pdf"), PdfLook(platform::ChangeFileExt(eps, ".pdf"))) << eps;
}

// Ctrl+C ends the run's own figures in the server at once, and nothing of the server's other runs:
// those go on until their own Ctrl+C; the server serves the next run as before.
TEST_F(ConvertServer, CtrlCEndsTheRunsOwnFiguresInTheServerAndNoOthers)
{
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    // The run process of the server's that a run started gets, with its figures' processes.
    const auto runStartedBy = [&](pid_t program, size_t figures, const std::vector<int>& before) {
        int found = -1;
        const bool seen = Eventually([&] {
            for (int run : testutil::ChildrenOf(server)) {
                if (std::find(before.begin(), before.end(), run) == before.end() &&
                    testutil::ChildrenOf(run).size() == figures)
                    found = run;
            }
            return found > 0;
        });
        EXPECT_TRUE(seen) << "the run of " << program << " with its figures in the server";
        return found;
    };
    const pid_t other = StartProgram({Figure("other.eps", kEndless)});
    const int otherRun = runStartedBy(other, 1, {});
    const std::vector<int> otherFigures = testutil::DescendantsOf(otherRun);
    const pid_t stopped = StartProgram({"--jobs=2", Figure("a.eps", kEndless), Figure("b.eps", kEndless)});
    const int stoppedRun = runStartedBy(stopped, 2, {otherRun});
    const std::vector<int> stoppedFigures = testutil::DescendantsOf(stoppedRun);
    ASSERT_EQ(2u, stoppedFigures.size());

    kill(stopped, SIGINT);
    EXPECT_EQ(1, ExitCodeOf(stopped));
    for (int pid : stoppedFigures)
        EXPECT_TRUE(Eventually([&] { return !testutil::ProcessAlive(pid); })) << "its figure " << pid;
    EXPECT_TRUE(Eventually([&] { return !testutil::ProcessAlive(stoppedRun); })) << "its run in the server";
    EXPECT_TRUE(testutil::ProcessAlive(otherRun)) << "the other run goes on";
    EXPECT_EQ(otherFigures, testutil::DescendantsOf(otherRun));
    EXPECT_FALSE(platform::PathExists(dir_ / "a.pdf"));

    kill(other, SIGINT);
    EXPECT_EQ(1, ExitCodeOf(other));
    for (int pid : otherFigures)
        EXPECT_TRUE(Eventually([&] { return !testutil::ProcessAlive(pid); })) << "its figure " << pid;
    EXPECT_TRUE(testutil::ProcessAlive(server));
    EXPECT_GT(MostBelowWhile(server, [&] { EXPECT_EQ(0, Convert({Figure("next.eps", kBusy)})); }), 0u);
}

// --no-server and server=off in the configuration: the run neither uses the server nor leaves one.
TEST_F(ConvertServer, NoServerAndTheConfigurationsKeyKeepTheRunToItself)
{
    const std::string busy = Figure("busy.eps", kBusy);
    const std::string off = Config("server=off\r\n");
    const std::vector<std::string> ways[] = {{"--no-server", busy}, {"--config=" + off, busy}};
    for (const auto& words : ways) {
        SCOPED_TRACE(words.front());
        EXPECT_EQ(0, Convert(words));
        EXPECT_TRUE(Sockets().empty());
        EXPECT_TRUE(testutil::ServersIn(servers_.Path()).empty());
    }
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    for (const auto& words : ways) {
        SCOPED_TRACE(words.front());
        EXPECT_EQ(0u, MostBelowWhile(server, [&] { EXPECT_EQ(0, Convert(words)); }));
        EXPECT_EQ(1u, Sockets().size());
    }
}

// A server whose Ghostscript library is replaced (an update) ends; the next run leaves a server of
// the new library.
TEST_F(ConvertServer, AServerEndsWhenItsGhostscriptIsUpdated)
{
    const std::string system = "/usr/lib/x86_64-linux-gnu/libgs.so.10";
    if (!platform::FileExists(system))
        GTEST_SKIP() << "no Ghostscript library at " << system;
    const std::string libraries = dir_.MakeDir("lib");
    const std::string library = libraries + "/libgs.so.10";
    std::filesystem::copy_file(system, library);
    const testutil::ScopedEnvironment loaded("LD_LIBRARY_PATH", libraries);
    const std::string busy = Figure("busy.eps", kBusy);
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    EXPECT_GT(MostBelowWhile(server, [&] { EXPECT_EQ(0, Convert({busy})); }), 0u);

    // A run under way keeps the server from ending for want of work.
    const pid_t endless = StartProgram({Figure("endless.eps", kEndless)});
    ASSERT_TRUE(Eventually([&] { return testutil::DescendantsOf(server).size() >= 2; }));
    std::filesystem::copy_file(system, libraries + "/update");
    std::filesystem::rename(libraries + "/update", library);
    EXPECT_TRUE(Eventually([&] { return !testutil::ProcessAlive(server); }));
    kill(endless, SIGINT);
    EXPECT_EQ(1, ExitCodeOf(endless));
    EXPECT_EQ(0, Convert({Figure("second.eps")}));
    const int updated = ReadyServer();
    EXPECT_NE(server, updated);
    EXPECT_GT(MostBelowWhile(updated, [&] { EXPECT_EQ(0, Convert({busy})); }), 0u);
}

// A configured Ghostscript that no server can be (here a program that runs the real one as a
// process of its own) leaves no server, and is looked at once: later runs start it only to convert,
// as without a server.
TEST_F(ConvertServer, AGhostscriptNoServerCanBeIsLookedAtOnceAndLeavesNone)
{
    const std::string log = dir_ / "started";
    config_ = dir_.Write("wrapper.config", testutil::ConfigText(dir_.WriteStandIn("wrapper", "note-pid " + log +
                                                                                              "\nrun-gs\n")));
    const auto starts = [&] { return testutil::ReadPidLog(log).processes; };
    EXPECT_EQ(0, Convert({Figure("first.eps")}));
    EXPECT_EQ(2u, starts()) << "looked at, and its figure converted";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, Convert({Figure("later" + std::to_string(i) + ".eps")}));
        EXPECT_EQ(3u + i, starts()) << "its figure converted, and nothing else";
    }
    EXPECT_TRUE(testutil::ServersIn(servers_.Path()).empty());
    EXPECT_TRUE(Sockets().empty());
}

// A server whose socket goes (its folder removed, say) ends, and leaves nothing behind.
TEST_F(ConvertServer, AServerEndsWhenItsSocketGoes)
{
    ASSERT_EQ(0, Convert({Figure("first.eps")}));
    const int server = ReadyServer();
    ASSERT_GT(server, 0);
    const std::string socket = Sockets().at(0);
    ASSERT_EQ(0, unlink(socket.c_str()));
    EXPECT_TRUE(Eventually([&] { return !testutil::ProcessAlive(server); }));
    EXPECT_EQ("", testutil::ListNames(servers_.Path() + "/vellora")) << "no lock, no folder it initialised in";
}

}  // namespace
#endif
