// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary folders and small file helpers for tests that work on real files.
#pragma once

#include <filesystem>
#include <string>

namespace testutil {

// A path of the program's (UTF-8 bytes) for the file system library, and a library path back.
std::filesystem::path FsPath(const std::string& path);
std::string Utf8(const std::filesystem::path& path);
// dir + the system's delimiter + rel, whose slashes become the system's delimiter.
std::string PathIn(const std::string& dir, const std::string& rel);

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // path_ + the system's delimiter + name, whose slashes become the system's delimiter
    std::string operator/(const std::string& name) const;
    // Writes bytes to a file in the folder (creating sub-folders) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The same, made executable: a script for a test of what the system does with one.
    std::string WriteProgram(const std::string& name, const std::string& bytes) const;
    // A stand-in program under name (".exe" added where the system wants it) that follows the
    // given steps (see tests/support/stand_in.cpp), and returns its path.
    std::string WriteStandIn(const std::string& name, const std::string& steps) const;
    std::string MakeDir(const std::string& name) const;

private:
    std::string path_;
};

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const std::string& name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The names in a folder, sorted, each followed by a line break: what `ls -A` prints.
std::string ListNames(const std::string& dir);

// ---- The machine the tests run on (tests/support/<system>/System.cpp) ----------------------
// Runs a POSIX shell command on the build machine and returns its standard output (for pdfinfo,
// mount and the like). Under Wine it runs on the Linux side: give it paths through ShellPath.
std::string Shell(const std::string& command, int* exitCode = nullptr);
// A word quoted for that shell.
std::string ShellWord(const std::string& word);
// The path that shell knows a path of this program's by: the path itself, or under Wine its
// Linux form.
std::string HostPath(const std::string& path);
// A path of this program's as that shell knows it, quoted.
std::string ShellPath(const std::string& path);
// Sets a variable of this program's environment, or removes it (value nullptr), so that Qt
// and started programs see the change.
void SetEnvironment(const std::string& name, const char* value);
// Whether this program holds the file or folder open.
bool HeldOpen(const std::string& path);
// Whether the process with this id still runs.
bool ProcessAlive(int pid);
// Ends the process with this id at once, as a crash would.
void KillProcess(int pid);
// Lets this process run on the first count of the processors it may run on now, as taskset or
// start /affinity would have started it; false where that cannot be done. RestoreProcessors gives
// back what it had before.
bool KeepToProcessors(int count);
void RestoreProcessors();
// The real Ghostscript the tests convert with: its path.
std::string RealGs();
// Whether the tests run under Wine, where the Linux side is at hand through Shell.
bool UnderWine();

}  // namespace testutil
