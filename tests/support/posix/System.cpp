// SPDX-License-Identifier: GPL-3.0-or-later
// The machine the tests run on, seen from a POSIX test program: it is the machine itself.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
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

std::string RealGs()
{
    return "/usr/bin/gs";
}

bool UnderWine()
{
    return false;
}

}  // namespace testutil
