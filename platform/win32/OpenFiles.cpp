// SPDX-License-Identifier: GPL-3.0-or-later
// Files held open on Windows: handles are never inheritable, every file is shared for reading,
// writing and deleting (so that it can be renamed or removed while open, as elsewhere), nothing
// is created through a link, and what is deleted is checked to be the file meant, on the very
// handle that deletes it.
#include "platform/OpenFiles.h"
#include "platform/Services.h"
#include "platform/SystemRandom.h"
#include "platform/win32/WinApi.h"

#include <bcrypt.h>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kChunk = 1u << 30;

HANDLE H(intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

FileIdentity IdentityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return {};
    return IdentityFrom(info);
}

File FileFrom(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<intptr_t>(handle));
}

}  // namespace

int64_t File::Read(void* into, size_t count)
{
    if (!IsOpen())
        return -1;
    DWORD got = 0;
    if (!ReadFile(H(handle_), into, static_cast<DWORD>(count < kChunk ? count : kChunk), &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return got;
}

bool File::Write(const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    while (IsOpen() && count > 0) {
        DWORD written = 0;
        if (!WriteFile(H(handle_), p, static_cast<DWORD>(count < kChunk ? count : kChunk), &written, nullptr) ||
            written == 0)
            return false;
        p += written;
        count -= written;
    }
    return IsOpen();
}

bool File::Seek(int64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return IsOpen() && SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) != 0;
}

int64_t File::Size() const
{
    LARGE_INTEGER size;
    if (!IsOpen() || !GetFileSizeEx(H(handle_), &size))
        return -1;
    return size.QuadPart;
}

FileIdentity File::Identity() const
{
    return IsOpen() ? IdentityOfHandle(H(handle_)) : FileIdentity();
}

bool File::Flush()
{
    return IsOpen() && FlushFileBuffers(H(handle_)) != 0;
}

bool File::Close()
{
    if (!IsOpen())
        return true;
    const HANDLE h = H(handle_);
    handle_ = kNoHandle;
    return CloseHandle(h) != 0;
}

EntryKind KindOf(const std::string& path)
{
    if (path.empty())
        return EntryKind::None;
    if (win::IsDeviceName(path))
        return EntryKind::Other;   // a device stands under its name in every folder
    const DWORD attributes = GetFileAttributesW(win::WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::None;
    if (win::IsLinkEntry(attributes, win::ReparseTagOf(path)))
        return EntryKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::RegularFile;
}

FileIdentity IdentityOf(const std::string& path)
{
    const win::Handle entry = win::OpenForInfo(path, true);
    return entry.Valid() ? IdentityOfHandle(entry.Get()) : FileIdentity();
}

FileIdentity IdentityOfEntry(const std::string& path)
{
    const win::Handle entry = win::OpenForInfo(path, false);
    return entry.Valid() ? IdentityOfHandle(entry.Get()) : FileIdentity();
}

File OpenRegularFile(const std::string& path)
{
    // Devices are refused by name: opening one could already do something. A pipe's name lies in
    // the device namespace; a folder does not open without backup semantics.
    if (path.empty() || win::IsDeviceName(path))
        return {};
    File file = FileFrom(CreateFileW(win::WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.IsOpen() || GetFileType(H(file.Handle())) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(H(file.Handle()), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return file;
}

File CreateNewFile(const std::string& path)
{
    if (path.empty() || win::IsDeviceName(path))
        return {};
    // CREATE_NEW refuses any entry, a link included, and the link itself is what it looks at.
    // Its owner may give the file another's access list (TakeAccessOf).
    return FileFrom(CreateFileW(win::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, kShareAll, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

File CreateUnnamedFile(const std::string& /*dir*/)
{
    return {};   // no file system here has files without a name: the caller names one
}

bool LinkNewFile(File& /*file*/, const std::string& /*path*/)
{
    return false;
}

bool CopyFileContents(File& from, File& to)
{
    if (!from.IsOpen() || !to.IsOpen() || !from.Seek(0))
        return false;
    return CopyByReadingAndWriting(from, to);
}

bool DeleteFileIfSame(const std::string& path, const FileIdentity& identity)
{
    if (!identity.valid || path.empty() || win::IsDeviceName(path))
        return false;
    // The name is opened itself, never a link's target, and the file is deleted through the
    // handle that was checked, so that nothing put in its place meanwhile is touched.
    const win::Handle entry(CreateFileW(win::WidePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!entry.Valid() || !GetFileInformationByHandle(entry.Get(), &info) || !(IdentityFrom(info) == identity) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        // The file is the program's own: its read-only mark was given by the program.
        const DWORD rest = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = rest ? rest : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(entry.Get(), FileBasicInfo, &basic, sizeof basic);
    }
    // Its one member is named by the macro windows.h had in force: set it by position.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool FillRandomBytes(unsigned char* bytes, size_t count)
{
    return BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

// A process's handles have no limit of their own short of millions.
size_t RaiseOpenFileLimit()
{
    return kMostOpenFiles;
}

}  // namespace platform
