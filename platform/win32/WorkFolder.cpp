// SPDX-License-Identifier: GPL-3.0-or-later
// Private working folders on Windows: under the user's temporary folder, with an access list
// that lets in this user alone, held by a lock file beside the folder that is open without
// sharing for as long as the folder is in use. The lock is made before the folder and removed
// after it, and a killed program leaves it behind held by nobody, so that a later start tells a
// killed program's folder (its lock opens, or it has none) from a running one's (its lock is held).
// The programs started there get a folder within it; the lock is out of their reach. The user's
// own folders for configurations are private the same way.
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"
#include "platform/win32/WinApi.h"

#include <sddl.h>

#include <algorithm>

namespace platform {

namespace {

constexpr size_t kRandomLength = 12;
const char* const kLockSuffix = ".lock";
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

// The lock of the work folder at folder: a file beside it, open without sharing, so that no
// other program opens or deletes it while it is held. Made with CREATE_NEW by the folder's own
// program, it stays when that program is killed; opened with OPEN_EXISTING by a clean-up, it
// goes when the clean-up closes it. Fails while another program holds it.
File OpenLock(const std::string& folder, DWORD disposition, SECURITY_ATTRIBUTES* access = nullptr)
{
    const DWORD removal = disposition == OPEN_EXISTING ? FILE_FLAG_DELETE_ON_CLOSE : 0;
    const HANDLE h = CreateFileW(win::WidePath(folder + kLockSuffix).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                 access, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | removal,
                                 nullptr);
    return h == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<intptr_t>(h));
}

// Closes a lock the program holds and removes it with the same step.
void ReleaseLock(File& lock)
{
    if (!lock.IsOpen())
        return;
    FILE_DISPOSITION_INFO removal{TRUE};
    SetFileInformationByHandle(reinterpret_cast<HANDLE>(lock.Handle()), FileDispositionInfo, &removal, sizeof removal);
    lock.Close();
}

// Whether the lock of folder is held by a running program: only then can it be neither opened
// nor found missing. A lock that opens is held by this clean-up from then on, and goes with it.
bool HeldByARunningProgram(const std::string& folder, File& lock)
{
    File opened = OpenLock(folder, OPEN_EXISTING);
    const DWORD error = GetLastError();
    if (opened.IsOpen()) {
        lock = std::move(opened);
        return false;
    }
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Whether the entry at path is this user's, by its owner.
bool OwnedBy(const std::string& path, const std::wstring& me)
{
    return !me.empty() && win::OwnerSidOf(path) == me;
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
        // The lock first: a clean-up that finds the folder finds it held.
        File lock = OpenLock(name, CREATE_NEW, access.Attributes());
        if (!lock.IsOpen()) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return;
        }
        if (!CreateDirectoryW(win::WidePath(name).c_str(), access.Attributes())) {
            const bool taken = GetLastError() == ERROR_ALREADY_EXISTS;
            ReleaseLock(lock);
            if (taken)
                continue;
            return;
        }
        // The inner folder takes the outer one's access.
        if (!CreateDirectoryW(win::WidePath(name + kInnerName).c_str(), nullptr)) {
            RemoveTree(name);
            ReleaseLock(lock);
            continue;
        }
        lock_ = std::move(lock);
        outer_ = name;
        path_ = name + kInnerName;
    }
}

WorkFolder::~WorkFolder()
{
    // The folder first, then its lock: a clean-up never meets the folder without its lock held.
    if (!outer_.empty())
        RemoveTree(outer_);
    ReleaseLock(lock_);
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
    const size_t lockLength = std::string(kLockSuffix).size();
    ForEachEntry(temp, [&](const std::string& name, DWORD attributes) {
        const std::string path = temp + "\\" + name;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return;
        File lock;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder whose lock opens, or that has none, is no running program's: a program makes
            // its lock before its folder and removes it after it.
            if (IsWorkFolderName(name, prefix) && OwnedBy(path, me) && !HeldByARunningProgram(path, lock))
                RemoveTree(path);
            return;
        }
        // A lock without its folder: its program was killed before it made the folder, or after
        // it removed it.
        const std::string folder = path.substr(0, path.size() - std::min(path.size(), lockLength));
        if (name.size() > lockLength && LowerAscii(name.substr(name.size() - lockLength)) == kLockSuffix &&
            IsWorkFolderName(name.substr(0, name.size() - lockLength), prefix) && !PathExists(folder) && OwnedBy(path, me))
            HeldByARunningProgram(folder, lock);   // opened, it goes as the lock closes
    });
}

}  // namespace platform
