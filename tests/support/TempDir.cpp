// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempDir.h"

#include "platform/Names.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testutil {

// Paths are UTF-8 texts; where the file system library would read a narrow text in another code
// page, it is told so. Elsewhere the bytes go as they are, UTF-8 or not.
std::filesystem::path FsPath(const std::string& utf8)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string Utf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string PathIn(const std::string& dir, const std::string& rel)
{
    std::string native = rel;
    for (char& c : native) {
        if (c == '/')
            c = platform::PathDelim;
    }
    return dir + platform::PathDelim + native;
}

TempDir::TempDir()
{
    const std::string base = Utf8(std::filesystem::temp_directory_path());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string candidate =
            platform::IncludeTrailingPathDelimiter(base) + "vellora-test-" + platform::RandomName(6);
        std::error_code ec;
        if (std::filesystem::create_directory(FsPath(candidate), ec))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a temporary folder under " + base);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Give back write access first, so read-only entries made by a test go too.
    for (auto it = std::filesystem::recursive_directory_iterator(FsPath(path_), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add |
                                         std::filesystem::perm_options::nofollow, ec);
    }
    std::filesystem::remove_all(FsPath(path_), ec);
}

std::string TempDir::operator/(const std::string& name) const
{
    return PathIn(path_, name);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = *this / name;
    std::filesystem::create_directories(FsPath(path).parent_path());
    WriteFile(path, bytes);
    return path;
}

std::string TempDir::WriteProgram(const std::string& name, const std::string& bytes) const
{
    const std::string path = Write(name, bytes);
    std::filesystem::permissions(FsPath(path), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
    return path;
}

std::string TempDir::WriteStandIn(const std::string& name, const std::string& steps) const
{
    const std::string standIn = VELLORA_STAND_IN;
    const std::string file = platform::ExtractFileName(standIn);
    const std::string path = *this / (name + file.substr(platform::ChangeFileExt(file, "").size()));   // + ".exe" there
    std::filesystem::create_directories(FsPath(path).parent_path());
    std::filesystem::copy_file(FsPath(standIn), FsPath(path), std::filesystem::copy_options::overwrite_existing);
    WriteFile(path + ".steps", steps);
    return path;
}

std::string TempDir::MakeDir(const std::string& name) const
{
    const std::string path = *this / name;
    std::filesystem::create_directories(FsPath(path));
    return path;
}

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value) : name_(name)
{
    if (const char* old = std::getenv(name.c_str())) {
        old_ = old;
        hadOld_ = true;
    }
    SetEnvironment(name, value.c_str());
}

ScopedEnvironment::~ScopedEnvironment()
{
    SetEnvironment(name_, hadOld_ ? old_.c_str() : nullptr);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ListNames(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(dir), ec))
        names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names)
        listing += name + "\n";
    return listing;
}

std::string ShellWord(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ShellPath(const std::string& path)
{
    return ShellWord(HostPath(path));
}

}  // namespace testutil
