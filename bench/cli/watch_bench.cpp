// SPDX-License-Identifier: GPL-3.0-or-later
// vellora --convert --watch as an author meets it: how long after a figure's last write its new
// PDF is in place, less what the conversion itself takes. The watch runs as the program, started
// as a user starts it; each of 20 saves of a figure is timed from its close to the moment its PDF
// is put in place (told by the system's own notification), and, interleaved with them, the same
// conversion is timed as vellora --convert runs it in this process. The difference of the two
// medians is what the watch adds: its quiet time, its notice of the change and its start of a run.
#include "bench/batch/RealLookingFigures.h"
#include "cli/ConvertCommand.h"
#include "config/Settings.h"
#include "platform/FolderWatch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSaves = 20;
constexpr int kWarmUps = 2;

void Figure(const char* name, double value, const char* unit)
{
    std::printf("figure: %s = %.4g %s\n", name, value, unit);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_watch: %s\n", why.c_str());
    std::exit(1);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A save as a plotting program makes it: the whole figure written, then the file closed.
void Save(const std::string& path, const std::string& figure)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << figure;
}

// Waits until the PDF at pdf is put in place, as the system tells it; false after a minute.
bool WaitForCommit(platform::FolderWatch& watch, const std::string& pdf)
{
    const auto limit = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < limit) {
        for (const platform::FolderChange& change : watch.Wait(1000)) {
            if (change.path == pdf && change.kind == platform::FolderChange::Kind::Appeared)
                return true;
        }
    }
    return false;
}

pid_t StartWatch(const std::vector<std::string>& words, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        Fail("cannot start " + words.front());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

int main()
{
    std::string root = (fs::temp_directory_path() / "vellora-bench-watch-XXXXXX").string();
    if (!mkdtemp(root.data()))
        Fail("no temporary folder");
    const std::string config = root + "/bench.config";
    std::ofstream(config) << "[vellora]\r\nparameters=" << kDefaultGsParameters << "\r\nghostscript=/usr/bin/gs\r\n";
    fs::create_directories(root + "/watched");
    fs::create_directories(root + "/alone");
    const std::string watched = root + "/watched/fig.eps", alone = root + "/alone/fig.eps";
    const std::string pdf = root + "/watched/fig.pdf";

    platform::FolderWatch commits;
    if (!commits.Add(root + "/watched", false))
        Fail("cannot watch " + root);
    Save(watched, figures::Small(0));
    const pid_t program = StartWatch({VELLORA_PROGRAM, "--convert", "--watch", "--quiet", "--config=" + config,
                                      root + "/watched"},
                                     root + "/watch.log");
    if (!WaitForCommit(commits, pdf))
        Fail("the watch wrote no first PDF");

    ConvertOptions once;
    once.inputs = {alone};
    once.configPath = config;
    once.quiet = true;
    std::ostringstream quiet;
    std::vector<double> reactions, conversions;
    for (int i = 1; i <= kWarmUps + kSaves; ++i) {
        Save(watched, figures::Small(i));
        const auto saved = Clock::now();
        if (!WaitForCommit(commits, pdf))
            Fail("the watch did not follow save " + std::to_string(i));
        const double reaction = MsSince(saved);
        Save(alone, figures::Small(i));
        const auto started = Clock::now();
        if (RunConvertCommand(once, {quiet}) != 0)
            Fail("vellora --convert failed");
        const double conversion = MsSince(started);
        if (i > kWarmUps) {
            reactions.push_back(reaction);
            conversions.push_back(conversion);
        }
    }
    kill(program, SIGINT);
    int status = 0;
    waitpid(program, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("the watch did not end well at Ctrl+C");

    Figure("watch_reaction_ms", Median(reactions) - Median(conversions), "ms");
    Figure("watch_save_to_pdf_ms", Median(reactions), "ms");
    Figure("watch_conversion_ms", Median(conversions), "ms");
    fs::remove_all(root);
    return 0;
}
