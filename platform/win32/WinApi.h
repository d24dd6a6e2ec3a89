// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows sources share: the system's headers without the macros that would rename
// the platform's own functions, the conversions between the program's UTF-8 and the system's
// UTF-16, and the small helpers every Windows source needs.
#pragma once

#include <windows.h>

// windows.h names its A/W pairs by macros; platform:: functions of the same names would get a
// different name in each file that includes it.
#undef GetFileAttributes
#undef SetFileAttributes
#undef DeleteFile
#undef GetDriveType
#undef CreateFile
#undef MoveFile
#undef GetFullPathName
#undef GetShortPathName
#undef GetCurrentDirectory

#include <cstdint>
#include <string>

namespace platform::win {

// UTF-8 to UTF-16 and back. A lone surrogate, which Windows allows in names, travels as its
// generalised UTF-8 form, so that every name the system gives comes back to it unchanged.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* text, size_t length);
std::string Utf8(const std::wstring& text);

// A path for the W calls: UTF-16, and in the \\?\ form once it is too long for the plain one.
std::wstring WidePath(const std::string& path);

// The system's text of an error code, in UTF-8.
std::string ErrorText(DWORD code);

// A handle closed when the object goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : h_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            h_ = other.Release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    HANDLE Release()
    {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    void Reset(HANDLE h = nullptr)
    {
        if (Valid())
            CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = nullptr;
};

// Opens an entry for its metadata only (directories too); followLinks false opens a link itself.
Handle OpenForInfo(const std::string& path, bool followLinks, DWORD access = FILE_READ_ATTRIBUTES);

// Whether a name is one of the devices every folder seems to hold (NUL, CON, COM1, ...) or a
// path into the device namespace (\\.\): nothing a file operation should ever open.
bool IsDeviceName(const std::string& path);

// Whether attributes (and a reparse tag) make the entry a link to elsewhere: a symbolic link or
// a junction. Other reparse points (cloud files, deduplicated files) are the files they look like.
bool IsLinkEntry(DWORD attributes, DWORD reparseTag);
// The reparse tag of the entry at path (0 when it is none or cannot be read).
DWORD ReparseTagOf(const std::string& path);

// The current user's security identifier in its text form, empty when it cannot be read.
std::wstring CurrentUserSid();
// The text form of the owner of the entry at path (a link itself, not its target).
std::wstring OwnerSidOf(const std::string& path);

}  // namespace platform::win
