// SPDX-License-Identifier: GPL-3.0-or-later
// Private working folders on Windows: under the user's temporary folder, with an access list
// that lets in this user alone, held by a lock file that is open without sharing, so that a
// later start tells a killed program's folder (its lock opens) from a running one's (it does not).
// The programs started there get a folder within it, out of reach of the lock; the user's own
// folders for configurations are private the same way.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"
#include "platform/win32/WinApi.h"

#include <sddl.h>

namespace platform {

namespace {

constexpr size_t kRandomLength = 12;
const char* const kLockName = "\\lock";
const char* const kInnerName = "\\work";

// A path Ghostscript can take as it is: it opens files through the ANSI C runtime, where only
// ASCII is safe, and a blank or a quote could be misread.
bool IsPlainPath(const std::string& path)
{
    for (unsigned char c : path) {
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '\'')
            return false;
    }
    return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

bool IsWorkFolderName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kRandomLength || LowerAscii(name.substr(0, prefix.size())) != LowerAscii(prefix))
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = LowerAscii(name[i]);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

void RemoveTree(const std::string& dir);

// Removes one entry of a listing: a folder with what is in it, a link itself, a read-only file
// too, being the program's own.
void RemoveEntry(const std::string& path, DWORD attributes)
{
    const std::wstring wide = win::WidePath(path);
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (folder)
        RemoveDirectoryW(wide.c_str());
    else
        DeleteFileW(wide.c_str());
}

// Calls fn(name, attributes) for every entry of dir but "." and "..".
template <class Fn>
void ForEachEntry(const std::string& dir, Fn fn)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(win::WidePath(dir + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = win::Utf8(data.cFileName);
        if (name != "." && name != "..")
            fn(name, data.dwFileAttributes);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Removes a folder with everything in it. Links inside are removed themselves, never followed.
void RemoveTree(const std::string& dir)
{
    ForEachEntry(dir, [&](const std::string& name, DWORD attributes) { RemoveEntry(dir + "\\" + name, attributes); });
    RemoveDirectoryW(win::WidePath(dir).c_str());
}

// An access list for this user alone, not taken over from the folder above.
class PrivateAccess {
public:
    PrivateAccess()
    {
        const std::wstring sid = win::CurrentUserSid();
        const std::wstring text = L"D:P(A;OICI;FA;;;" + sid + L")";
        if (!sid.empty() &&
            ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
            attributes_.nLength = sizeof attributes_;
            attributes_.lpSecurityDescriptor = descriptor_;
            attributes_.bInheritHandle = FALSE;
        }
    }
    ~PrivateAccess()
    {
        if (descriptor_)
            LocalFree(descriptor_);
    }
    PrivateAccess(const PrivateAccess&) = delete;
    PrivateAccess& operator=(const PrivateAccess&) = delete;
    // Without a user to name, the folder takes the temporary folder's own access, which is the user's.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// The lock of a work folder: open without sharing, removed when closed. Fails while another
// program holds it.
File OpenLock(const std::string& folder, DWORD disposition)
{
    const HANDLE h = CreateFileW(win::WidePath(folder + kLockName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    return h == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<intptr_t>(h));
}

// Everything in folder but its lock goes, then the lock (closing removes it), then the folder.
void RemoveLockedFolder(const std::string& folder, File& lock)
{
    RemoveTree(folder);
    lock.Close();
    RemoveTree(folder);
}

std::string TemporaryFolderCandidate()
{
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    return n > 0 && n <= MAX_PATH + 1 ? ExcludeTrailingPathDelimiter(win::Utf8(buffer, n)) : std::string();
}

std::string WindowsTemp()
{
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    return n > 0 && n <= MAX_PATH ? win::Utf8(buffer, n) + "\\Temp" : std::string();
}

}  // namespace

std::string TempDirectory()
{
    // Ghostscript is given paths in here: a folder whose name it could misread is taken in its
    // short form, and where even that is not plain, the system's own temporary folder, in which
    // the work folder's access list keeps other users out.
    const std::string temp = TemporaryFolderCandidate();
    for (const std::string& candidate : {temp, ShortPathName(temp), WindowsTemp(), ShortPathName(WindowsTemp())}) {
        if (IsPlainPath(candidate) && DirectoryExists(candidate))
            return candidate;
    }
    return temp.empty() ? std::string("C:\\Windows\\Temp") : temp;
}

WorkFolder::WorkFolder(const std::string& prefix)
{
    const std::string base = TempDirectory() + "\\" + prefix;
    PrivateAccess access;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string name = base + RandomName(kRandomLength);
        if (!CreateDirectoryW(win::WidePath(name).c_str(), access.Attributes())) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return;
        }
        // Made and locked in one step: a clean-up that looks in before the lock exists finds no
        // lock and leaves the folder alone. The inner folder takes the outer one's access.
        File lock = OpenLock(name, CREATE_NEW);
        if (!lock.IsOpen() || !CreateDirectoryW(win::WidePath(name + kInnerName).c_str(), nullptr)) {
            lock.Close();
            RemoveTree(name);
            continue;
        }
        lock_ = std::move(lock);
        outer_ = name;
        path_ = name + kInnerName;
    }
}

WorkFolder::~WorkFolder()
{
    if (!outer_.empty())
        RemoveLockedFolder(outer_, lock_);
    lock_.Close();
}

void WorkFolder::RemoveAllBut(const std::vector<std::string>& keep) const
{
    if (path_.empty())
        return;
    ForEachEntry(path_, [&](const std::string& name, DWORD attributes) {
        // Names are compared as the system compares them: without regard to letter case.
        for (const std::string& kept : keep) {
            if (LowerAscii(kept) == LowerAscii(name))
                return;
        }
        platform::RemoveEntry(path_ + "\\" + name, attributes);
    });
}

void WorkFolder::RemoveEntry(const std::string& name) const
{
    if (path_.empty() || name.empty() || name.find_first_of("\\/:") != std::string::npos)
        return;
    const std::string path = path_ + "\\" + name;
    const DWORD attributes = GetFileAttributesW(win::WidePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::platform::RemoveEntry(path, attributes);
}

bool MakePrivateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    PrivateAccess access;
    return CreateDirectoryW(win::WidePath(path).c_str(), access.Attributes()) ||
           (GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path));
}

void RemoveAbandonedWorkFolders(const std::string& prefix)
{
    const std::string temp = TempDirectory();
    const std::wstring me = win::CurrentUserSid();
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(win::WidePath(temp + "\\*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchLimitToDirectories, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = win::Utf8(data.cFileName);
        const std::string path = temp + "\\" + name;
        if (!IsWorkFolderName(name, prefix) || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || me.empty() || win::OwnerSidOf(path) != me)
            continue;
        // A running program holds its lock; only a folder whose holder is gone opens it.
        File lock = OpenLock(path, OPEN_EXISTING);
        if (lock.IsOpen())
            RemoveLockedFolder(path, lock);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace platform
