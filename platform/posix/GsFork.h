// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of vellora-gs-fork, the helper that initialises Ghostscript once and forks a copy for
// every figure (GsForkHelper.cpp says what it reads and writes): its serving side and a child's.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

namespace gsfork {

// One figure to convert, as a line of the helper's input names it.
struct Figure {
    std::string id, folder, input, output;
};

// What a figure's copy may take: at most memory bytes (0: no cap) and seconds of running (0: no
// limit).
struct Limits {
    rlim_t memory = 0;
    unsigned seconds = 0;
};
// The answer for a copy ended at its time limit, which a copy's own end never gives.
constexpr int kTimedOut = 124;

// What Ghostscript prints through and reads from, given to it at the start: in a child, what the
// figure prints goes to a file in its folder, up to a limit; nothing is read.
int WriteCapped(void*, const char* text, int len);
int NoInput(void*, char*, int);

// Writes all of text, however the system splits it; false when it could not.
bool WriteAll(int fd, const std::string& text);

// In a forked child: converts the figure, then ends the process with its exit code.
[[noreturn]] void ConvertInChild(void* gs, const Figure& figure, const Limits& limits, pid_t parent);

// Serves the figures named on standard input until its end; the helper's exit code.
int ServeFigures(void* gs, const Limits& limits);

}  // namespace gsfork
