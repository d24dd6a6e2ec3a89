// Temporary folders and small file helpers for tests that work on real files.
#pragma once

#include <string>

namespace testutil {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // path_ + "/" + name
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file in the folder (creating sub-folders) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The same, made executable: a script or a stand-in program for a test.
    std::string WriteProgram(const std::string& name, const std::string& bytes) const;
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
// Runs a shell command and returns its standard output (for pdfinfo, setfattr and the like).
std::string Shell(const std::string& command, int* exitCode = nullptr);

}  // namespace testutil
