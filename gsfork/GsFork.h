// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of vellora-gs-fork, the helper that initialises Ghostscript once and forks a copy for
// every figure (GsForkProtocol.h says what it reads and writes): what its start, its Ghostscript
// and its system files (posix/) ask of one another.
#pragma once

#include "gsfork/FigureProgram.h"
#include "gsfork/GsForkProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gsfork {

class Interpreter;

// Where what Ghostscript prints goes, handed to it as its caller's handle: nothing while it
// initialises; in a child, the file at path (made at the first byte), up to kOutputLimit bytes.
struct CapturedOutput {
    std::string path;
    int fd = -1;
    size_t written = 0;
};

// Makes the initialised interpreter ready to be forked from, whichever way the helper serves: what
// every figure's child would otherwise redo, done once (Interpreter::WarmUp: the quick part, then
// the part asked for, each part once), the files each child copies for itself listed
// (Interpreter::HeldFiles) and the device's file found among them (Interpreter::Device). Called
// again for a further part, before the children that call for it are forked. False when
// Ghostscript failed at it.
bool PrepareForForks(Interpreter& gs, WarmUp how);
// The parts of the warm-up a figure of this text calls for (WarmUpsCalledFor) that are not done
// yet, done through PrepareForForks before its child is forked: Warmed when some were, so that
// the children are forked from the interpreter as it is now.
enum class FurtherWarmUp { None, Warmed, Failed };
FurtherWarmUp PrepareForFigure(Interpreter& gs, const std::string& text);
// Whether every part of the warm-up is done.
bool WarmedUpFully(const Interpreter& gs);

// ---- The system's side (posix/) --------------------------------------------------------------
// The helper ends with the program that started it, and a closed answer pipe fails a write
// instead of ending it.
void PrepareProcess();
// The folder the helper initialises in (its temporary folder); empty when that is no absolute path.
std::string InitialFolder();
// The file system and number of the library file that holds address; false when not known.
bool LibraryFile(const void* address, uint64_t& device, uint64_t& inode);
// The regular files this process holds open (descriptors 3 and up).
std::vector<int> OpenRegularFiles();
// The one of fds that is open on the file at path, if that file is still empty; -1 otherwise.
int EmptyFileAmong(const std::vector<int>& fds, const std::string& path);
// The first bytes (at most most) of the regular file at path; empty when it cannot be read.
std::string FileStart(const std::string& path, size_t most);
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
// forked from this process for every figure, under the limits. A few servers fork them at once,
// for a run of atOnce figures at once (0: as many as the processors) fewer, and for a few this
// process alone, which then does the warm-up its figures call for itself (PrepareForFigure) and
// ends with kRunWarmedUp when it did any.
constexpr int kRunWarmedUp = 3;
int ServeFigures(Interpreter& gs, const Limits& limits, int atOnce = 0);

// ---- The serving mode (GsServeProtocol.h; its system's side in posix/GsForkServe.cpp) ---------
// The limits the helper's arguments (its command line behind its name) give each figure.
Limits LimitsOf(const std::vector<std::string>& arguments);
// Leaves the program that started the helper, which goes on in a process of its own as the server
// at socket, its temporary folder the folder it initialises in; false when another server holds
// the lock of socket.
bool DetachToServe(const std::string& socket);
// Removes the folder the server initialised in, with what its start left there.
void RemoveInitialFolder(const std::string& socket);
// Serves the runs of this user's whose hello has the words of arguments and the server's
// surroundings, each answered with ready first, until the server has been idle for long enough or
// socket is no longer its own; the helper's exit code.
int ServeRuns(Interpreter& gs, const std::string& socket, const std::vector<std::string>& arguments,
              const std::string& ready);

}  // namespace gsfork
