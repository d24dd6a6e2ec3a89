// SPDX-License-Identifier: GPL-3.0-or-later
// Runs /usr/bin/gs with the arguments it was given and appends Ghostscript's wall time in
// seconds to the file named by VELLORA_GS_TIMES, so that a run can be set against the time
// Ghostscript itself took in that very run.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        argv[0] = const_cast<char*>("gs");
        execv("/usr/bin/gs", argv);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (const char* log = std::getenv("VELLORA_GS_TIMES")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%.9f\n", seconds);
            std::fclose(f);
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
