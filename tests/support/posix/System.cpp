// SPDX-License-Identifier: GPL-3.0-or-later
// The machine the tests run on, seen from a POSIX test program: it is the machine itself.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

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

}  // namespace testutil
