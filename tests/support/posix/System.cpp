// SPDX-License-Identifier: GPL-3.0-or-later
// The machine the tests run on, seen from a POSIX test program: it is the machine itself.
#include "tests/support/Servers.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace testutil {

std::string Shell(const std::string& command, int* exitCode)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string HostPath(const std::string& path)
{
    return path;
}

void SetEnvironment(const std::string& name, const char* value)
{
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

bool HeldOpen(const std::string& path)
{
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd.path(), unreadable) == std::filesystem::path(path))
            return true;
    }
    return false;
}

bool ProcessAlive(int pid)
{
    // A process whose parent has gone may wait as a zombie for a reaper that never comes.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

void KillProcess(int pid)
{
    kill(pid, SIGKILL);
}

namespace {
cpu_set_t g_processorsBefore;
bool g_processorsKept = false;
}  // namespace

bool KeepToProcessors(int count)
{
    cpu_set_t now, kept;
    if (sched_getaffinity(0, sizeof now, &now) != 0 || CPU_COUNT(&now) < count)
        return false;
    CPU_ZERO(&kept);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &now)) {
            CPU_SET(cpu, &kept);
            ++taken;
        }
    }
    if (sched_setaffinity(0, sizeof kept, &kept) != 0)
        return false;
    if (!g_processorsKept)
        g_processorsBefore = now;
    g_processorsKept = true;
    return true;
}

void RestoreProcessors()
{
    if (g_processorsKept)
        sched_setaffinity(0, sizeof g_processorsBefore, &g_processorsBefore);
    g_processorsKept = false;
}

std::string RealGs()
{
    return "/usr/bin/gs";
}

bool UnderWine()
{
    return false;
}

namespace {

// The words a process was started with.
std::vector<std::string> CommandLineOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');)
        words.push_back(word);
    return words;
}

// Every process's id with its parent's.
std::vector<std::pair<int, int>> ProcessesAndParents()
{
    std::vector<std::pair<int, int>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        int parent = -1;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %*c %d", &parent) == 1 &&
            ProcessAlive(std::stoi(name)))
            found.emplace_back(std::stoi(name), parent);
    }
    return found;
}

}  // namespace

OwnServersFolder::OwnServersFolder() : runtime_("XDG_RUNTIME_DIR", folder_.Path())
{
    chmod(folder_.Path().c_str(), 0700);   // as the runtime folder's rules have it
}

OwnServersFolder::~OwnServersFolder()
{
    EndServersIn(folder_.Path());
}

namespace {

// Every process of the servers in folder: each started with a socket there, their runs' and their
// figures' processes too, with their parents.
std::vector<std::pair<int, int>> ServingIn(const std::string& folder)
{
    const std::string option = "--serve=" + folder + "/";
    std::vector<std::pair<int, int>> serving;
    for (const auto& [pid, parent] : ProcessesAndParents()) {
        const std::vector<std::string> words = CommandLineOf(pid);
        if (words.size() > 1 && words[1].compare(0, option.size(), option) == 0)
            serving.emplace_back(pid, parent);
    }
    return serving;
}

}  // namespace

// A server leads a session of its own; the helper that starts it, its runs and their figures do not.
std::vector<int> ServersIn(const std::string& folder)
{
    std::vector<int> servers;
    for (const auto& [pid, parent] : ServingIn(folder)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        int session = -1;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %*c %*d %*d %d", &session) == 1 &&
            session == pid)
            servers.push_back(pid);
    }
    return servers;
}

std::vector<int> ChildrenOf(int pid)
{
    std::vector<int> children;
    for (const auto& [child, parent] : ProcessesAndParents()) {
        if (parent == pid)
            children.push_back(child);
    }
    return children;
}

std::vector<int> DescendantsOf(int pid)
{
    std::vector<int> found = ChildrenOf(pid);
    for (size_t i = 0; i < found.size(); ++i) {
        for (int child : ChildrenOf(found[i]))
            found.push_back(child);
    }
    return found;
}

void EndServersIn(const std::string& folder)
{
    for (std::vector<std::pair<int, int>> serving; !(serving = ServingIn(folder)).empty();) {
        for (const auto& [pid, parent] : serving)
            KillProcess(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace testutil
