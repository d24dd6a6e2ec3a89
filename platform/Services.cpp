// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the file and process services that are the same on every system: a file's
// lifetime, and running a program to its end.
#include "platform/Platform.h"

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

int RunProcess(const std::vector<std::string>& arguments, int timeLimitMs)
{
    Process process;
    LaunchOptions options;
    options.arguments = arguments;
    if (!process.Start(options))
        return -1;
    return process.Wait({}, timeLimitMs);
}

}  // namespace platform
