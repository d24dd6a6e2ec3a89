// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the file and process services that are the same on every system: a file's
// lifetime, reading a whole span, plain copying, and running a program to its end.
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"
#include "platform/Services.h"

#include <algorithm>
#include <string>

namespace platform {

File::~File()
{
    Close();
}

File::File(File&& other) noexcept : handle_(other.handle_)
{
    other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

int64_t File::ReadFull(void* into, size_t count)
{
    char* const bytes = static_cast<char*>(into);
    size_t got = 0;
    while (got < count) {
        const int64_t n = Read(bytes + got, count - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool CopyByReadingAndWriting(File& from, File& to)
{
    std::string buffer(1 << 20, '\0');
    for (;;) {
        const int64_t got = from.Read(buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!to.Write(buffer.data(), static_cast<size_t>(got)))
            return false;
    }
}

namespace {

bool IsVariableName(const std::string& name)
{
    return !name.empty() && name.find('=') == std::string::npos && IsPassableArgument(name);
}

}  // namespace

bool PassesAsGiven(const LaunchOptions& options)
{
    for (const std::string& word : options.arguments) {
        if (!IsPassableArgument(word))
            return false;
    }
    for (const auto& [name, value] : options.setEnvironment) {
        if (!IsVariableName(name) || !IsPassableArgument(value))
            return false;
    }
    for (const std::string& name : options.unsetEnvironment) {
        if (!IsVariableName(name))
            return false;
    }
    return true;
}

int RunProcess(const std::vector<std::string>& arguments, int timeLimitMs)
{
    Process process;
    LaunchOptions options;
    options.arguments = arguments;
    if (!process.Start(options))
        return -1;
    return process.Wait({}, timeLimitMs);
}

std::string ProgramOnSearchPath(const std::string& name)
{
    if (std::any_of(name.begin(), name.end(), IsPathDelimiter))
        return {};
    const std::string program = FindProgram(name);
    return program.empty() ? program : FullPathName(program);   // an empty entry is the current folder
}

}  // namespace platform
