// SPDX-License-Identifier: GPL-3.0-or-later
// Small files read whole on POSIX, opened so that nothing but a regular file is ever read.
#include "platform/OpenFiles.h"
#include "platform/WholeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

ReadOutcome CheckOpened(int fd, size_t maxBytes, std::string& error)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode))
        return ReadOutcome::NotRegular;
    return static_cast<uint64_t>(st.st_size) > maxBytes ? ReadOutcome::TooLarge : ReadOutcome::Read;
}

// Reads to the end, but never more than one byte beyond the limit: a file that grew after the
// check is still refused.
ReadOutcome ReadAll(int fd, size_t maxBytes, std::string& bytes, std::string& error)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return ReadOutcome::Failed;
        }
        if (n == 0)
            return ReadOutcome::Read;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes)
            return ReadOutcome::TooLarge;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error)
{
    bytes.clear();
    error.clear();
    // A look before opening spares a device the open itself; the check after opening is the one
    // that counts.
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return ReadOutcome::CannotOpen;
    if (!S_ISREG(st.st_mode))
        return ReadOutcome::NotRegular;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ReadOutcome::CannotOpen;
    const File file(fd);
    const ReadOutcome checked = CheckOpened(fd, maxBytes, error);
    if (checked != ReadOutcome::Read)
        return checked;
    const ReadOutcome read = ReadAll(fd, maxBytes, bytes, error);
    if (read != ReadOutcome::Read)
        bytes.clear();
    return read;
}

}  // namespace platform
