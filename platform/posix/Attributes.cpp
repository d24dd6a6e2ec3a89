// SPDX-License-Identifier: GPL-3.0-or-later
// File attributes on POSIX: read-only from the write bits, directory from the file type,
// hidden from a leading dot, and the other DOS bits in the extended attribute user.DOSATTRIB
// (the text form "0x..." written by Wine and read by Samba), which wins for those bits.
#include "platform/Attributes.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/posix/PosixAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
// The bits that only the extended attribute can carry (besides the defaults below).
constexpr uint32_t kStoredBits = 0xFFFFFFFFu & ~(faReadOnly | faDirectory | faNormal | faSymLink);

bool ParseDosAttrib(const char* text, ssize_t length, uint32_t& bits)
{
    // Accepts "0x" followed by hex digits; whatever follows the digits (Samba appends a NUL
    // and a binary blob) is ignored.
    if (length < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    uint64_t value = 0;
    ssize_t i = 2;
    for (; i < length; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = (value << 4) | static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            return false;
    }
    if (i == 2)
        return false;
    bits = static_cast<uint32_t>(value);
    return true;
}

bool ReadDosAttrib(const std::string& path, uint32_t& bits)
{
    char buffer[64];
    const ssize_t n = getxattr(path.c_str(), kDosAttrib, buffer, sizeof buffer);
    return n > 0 && ParseDosAttrib(buffer, n, bits);
}

}  // namespace

uint32_t DefaultStoredBits(const std::string& name, bool isRegularFile)
{
    uint32_t bits = 0;
    if (!name.empty() && name[0] == '.')
        bits |= faHidden;
    if (isRegularFile)
        bits |= faArchive;
    return bits;
}

uint32_t ComposeAttributes(uint32_t mode, const std::string& name, bool hasStored, uint32_t stored)
{
    uint32_t bits = hasStored ? (stored & kStoredBits)
                              : DefaultStoredBits(name, S_ISREG(mode));
    if (S_ISDIR(mode))
        bits |= faDirectory;
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        bits |= faReadOnly;
    return bits == 0 ? faNormal : bits;
}

uint32_t ReadAttributes(const std::string& path, const std::string& name, uint32_t mode)
{
    uint32_t stored = 0;
    const bool hasStored = ReadDosAttrib(path, stored);
    return ComposeAttributes(mode, name, hasStored, stored);
}

void CopyStoredAttributes(const std::string& path, int fd)
{
    char buffer[256];
    const ssize_t n = getxattr(path.c_str(), kDosAttrib, buffer, sizeof buffer);
    if (n > 0)
        fsetxattr(fd, kDosAttrib, buffer, static_cast<size_t>(n), 0);
}

uint32_t GetFileAttributes(const std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return faInvalid;
    return ReadAttributes(path, ExtractFileName(ExcludeTrailingPathDelimiter(path)), st.st_mode);
}

bool IsWriteProtected(const std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    uint32_t stored = 0;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || (ReadDosAttrib(path, stored) && (stored & faReadOnly));
}

namespace {

// The file's mode and its stored bits changed as attributes says, through the given calls, so
// that a path and an open file are treated alike.
template <class Chmod, class SetStored, class RemoveStored>
bool ApplyAttributes(uint32_t attributes, mode_t current, const std::string& name, Chmod chmod, SetStored setStored,
                     RemoveStored removeStored)
{
    if (attributes & faNormal)
        attributes &= ~faNormal;
    bool ok = true;
    const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    mode_t mode = current & 07777;
    if (attributes & faReadOnly)
        mode &= ~writeBits;
    else if ((mode & writeBits) == 0)
        mode |= S_IWUSR;
    if (mode != (current & 07777))
        ok = chmod(mode) == 0;

    const uint32_t wanted = attributes & kStoredBits;
    if (wanted == DefaultStoredBits(name, S_ISREG(current))) {
        // The plain mapping already says it: drop a stored value rather than write one.
        if (removeStored() != 0 && errno != ENODATA && errno != ENOTSUP)
            ok = false;
    } else {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "0x%x", wanted);
        if (setStored(text, static_cast<size_t>(n)) != 0)
            ok = false;
    }
    return ok;
}

}  // namespace

bool SetFileAttributes(const std::string& path, uint32_t attributes)
{
    struct stat st;
    if (path.empty() || attributes == faInvalid || stat(path.c_str(), &st) != 0)
        return false;
    const char* p = path.c_str();
    return ApplyAttributes(
        attributes, st.st_mode, ExtractFileName(ExcludeTrailingPathDelimiter(path)),
        [p](mode_t mode) { return chmod(p, mode); },
        [p](const char* text, size_t n) { return setxattr(p, kDosAttrib, text, n, 0); },
        [p] { return removexattr(p, kDosAttrib); });
}

bool File::SetAttributes(uint32_t attributes, const std::string& name)
{
    struct stat st;
    const int fd = static_cast<int>(handle_);
    if (!IsOpen() || attributes == faInvalid || fstat(fd, &st) != 0)
        return false;
    return ApplyAttributes(
        attributes, st.st_mode, name, [fd](mode_t mode) { return fchmod(fd, mode); },
        [fd](const char* text, size_t n) { return fsetxattr(fd, kDosAttrib, text, n, 0); },
        [fd] { return fremovexattr(fd, kDosAttrib); });
}

}  // namespace platform
