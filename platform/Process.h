// SPDX-License-Identifier: GPL-3.0-or-later
// Started programs: what they are started with, their input and output, their end; and the processors this program may run on.
#pragma once

#include "platform/OpenFiles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What a program is started with.
struct LaunchOptions {
    // The program (a path, or a bare name looked up in the search path), then its arguments.
    std::vector<std::string> arguments;
    // Variables set in the child's environment (name, value), and names taken out of it.
    std::vector<std::pair<std::string, std::string>> setEnvironment;
    std::vector<std::string> unsetEnvironment;
    // Pipes to the child's standard input and from its standard output; otherwise both are the
    // null device, as standard error always is.
    bool pipeInput = false;
    bool pipeOutput = false;
    // The most memory the child may take, in bytes (its address space on POSIX, its committed
    // memory on Windows); a child that asks for more gets none. 0: no limit.
    uint64_t memoryLimitBytes = 0;
    // The largest file the child may write, in bytes: a write past it fails. 0: no limit. Only
    // where the system has such a limit for a process (POSIX).
    uint64_t fileSizeLimitBytes = 0;
    // Without the input pipe, an open file of this program's (its File::Handle) that the child
    // gets as its standard input instead of the null device: the same open file, a lock held on it
    // included.
    intptr_t inputFile = File::kNoHandle;
};

// How many processors this program may run on at once (at least 1).
int ProcessorCount();
// How much memory programs could take now without the system swapping or ending any, in bytes
// (on Linux also within the memory limit of this program's control group); 0 when the system
// does not tell.
uint64_t AvailableMemoryBytes();
// The value the variable name has in the environment of a program started with options: the
// options' own, else this program's; none when it is not set there.
std::optional<std::string> VariableAsLaunched(const LaunchOptions& options, const std::string& name);

// Lines to and from another program: a started one's pipes, or a connection to one that serves.
class LineChannel {
public:
    virtual ~LineChannel() = default;
    // Writes every byte to the other program; false once it no longer takes them.
    virtual bool WriteInput(const std::string& bytes) = 0;
    enum class ReadStatus { Line, TimedOut, Closed };
    // The next line from the other program, without its line break; waits at most timeoutMs
    // (-1: no limit). A longer line than kMaxLineLength comes in pieces of that length, so that a
    // program writing without a line break cannot fill this program's memory. whole, if given,
    // says whether the line came with its line break (not a piece, nor a last line cut short).
    virtual ReadStatus ReadLine(std::string& line, int timeoutMs, bool* whole = nullptr) = 0;
    // Ends the exchange; a started program is ended too, killed when it is still running after
    // graceMs.
    virtual void End(int graceMs) = 0;

    static constexpr size_t kMaxLineLength = 65536;
};

// A started program. It gets no window and no console to see (on Windows a console of its own that
// stays hidden), inherits no file of this program, and ends when this program dies, with whatever
// it started where the system can tell (a job object on Windows). A child still running when the
// object goes is ended.
class Process : public LineChannel {
public:
    Process();
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the program cannot be started, and without starting anything when the system
    // could not pass every argument, variable name and value as it stands (IsPassableArgument):
    // the program would run with other words than asked for.
    bool Start(const LaunchOptions& options);
    // Waits for the child's end and returns its exit code (128 + the signal that ended it, on
    // systems with signals; 0xC000013A on Windows for a child ended by End). stop is asked about
    // every 20 ms; once it says yes, or once the time limit (milliseconds, -1 for none) has
    // passed, the child is ended as End does.
    int Wait(const std::function<bool()>& stop = {}, int timeLimitMs = -1);
    // Closes the child's input, asks it to end, and kills it when it is still running after
    // graceMs. Where a child cannot be asked (a console program without a window, on Windows), it
    // is ended at once.
    void End(int graceMs = kEndGraceMs) override;
    bool Running();
    int ExitCode() const { return exitCode_; }

    // The pipes, when asked for at the start: the child's input, and its output line by line.
    bool WriteInput(const std::string& bytes) override;
    void CloseInput();
    ReadStatus ReadLine(std::string& line, int timeoutMs, bool* whole = nullptr) override;
    // The identity of the first file the running child has loaded whose name begins with
    // namePrefix (a library, say); invalid when there is none or the system cannot tell.
    FileIdentity LoadedFile(const std::string& namePrefix);

    static constexpr int kEndGraceMs = 2000;
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int exitCode_ = -1;
};

// The program file that Process::Start runs for the word: a path as it stands, a bare name looked
// up in the search path; empty when there is none.
std::string FindProgram(const std::string& word);
// The full path of the program that a bare name starts, looked up in the search path as a start
// looks it up; empty when no folder there holds it, or when name is a path.
std::string ProgramOnSearchPath(const std::string& name);

// Starts a command line without a shell, input from the null device, output discarded, the child
// ended when this program dies; waits for it and returns its exit code, -1 when it cannot start.
// With a time limit (milliseconds, -1 for none), a program still running then is ended as
// Process::End does, and counts as started.
int RunProcess(const std::vector<std::string>& arguments, int timeLimitMs = -1);

}  // namespace platform
