// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of vellora-gs-fork, the helper that initialises Ghostscript once and forks a copy for
// every figure (GsForkProtocol.h says what it reads and writes): what its start, its Ghostscript
// and its system files (posix/) ask of one another.
#pragma once

#include "gsfork/GsForkProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gsfork {

class Interpreter;

// Where what Ghostscript prints goes, handed to it as its caller's handle: nothing while it
// initialises; in a child, the file at path (made at the first byte), up to kOutputLimit bytes.
struct CapturedOutput {
    std::string path;
    int fd = -1;
    size_t written = 0;
};

// ---- The system's side (posix/) --------------------------------------------------------------
// The helper ends with the program that started it, and a closed answer pipe fails a write
// instead of ending it.
void PrepareProcess();
// The folder the helper initialises in (its temporary folder); empty when that is no absolute path.
std::string InitialFolder();
// The file system and number of the library file that holds address; false when not known.
bool LibraryFile(const void* address, uint64_t& device, uint64_t& inode);
// Writes all of text to the answer pipe (standard output), however the system splits it.
bool WriteAnswer(const std::string& text);
// Writes what Ghostscript printed into the figure's file, up to its cap; always takes all of it.
int WriteCapped(CapturedOutput& output, const char* text, int len);
// What a figure's process may take: at most memory bytes and seconds of running (0: no limit).
struct Limits {
    uint64_t memory = 0;
    unsigned seconds = 0;
};
// Serves the figures named on standard input until its end; the helper's exit code. A child is
// forked from this process for every figure, under the limits.
int ServeFigures(Interpreter& gs, const Limits& limits);

}  // namespace gsfork
