// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a directory by pattern on Windows: FindFirstFileEx over every name, matched against
// the mask by the program's own rule (the system's would also match 8.3 names and has quirks
// of its own); attributes and sizes come with each entry.
#include "platform/Drives.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "platform/win32/WinApi.h"

namespace platform {

namespace {

// What a listing entry is, kept in FindEntry's type hint.
enum EntryType { kFile = 1, kDirectory = 2 };

size_t LastDelimiter(const std::string& pattern)
{
    for (size_t i = pattern.size(); i > 0; --i) {
        if (IsPathDelimiter(pattern[i - 1]))
            return i - 1;
    }
    return std::string::npos;
}

}  // namespace

struct FileFind::Impl {
    HANDLE find = INVALID_HANDLE_VALUE;
    std::string directory;   // as given, with its delimiter; empty for the current one
    std::string mask;
    uint32_t wanted = 0;
    bool directoriesOnly = false;   // the system takes it as a hint only
    bool haveFirst = false;   // the first entry waits in data
    WIN32_FIND_DATAW data{};
    FindEntry entry;
    mutable bool volumeRead = false;
    mutable uint64_t volume = 0;

    uint64_t Volume() const
    {
        if (!volumeRead) {
            volumeRead = true;
            volume = VolumeOf(directory.empty() ? std::string(".") : directory);
        }
        return volume;
    }
    bool Advance()
    {
        if (haveFirst) {
            haveFirst = false;
            return true;
        }
        return find != INVALID_HANDLE_VALUE && FindNextFileW(find, &data) != 0;
    }
};

FileFind::FileFind(const std::string& pattern, uint32_t wanted, bool directoriesOnly)
    : impl_(std::make_unique<Impl>())
{
    const size_t d = LastDelimiter(pattern);
    impl_->directory = d == std::string::npos ? std::string() : pattern.substr(0, d + 1);
    impl_->mask = d == std::string::npos ? pattern : pattern.substr(d + 1);
    impl_->wanted = wanted;
    impl_->directoriesOnly = directoriesOnly;
    impl_->entry.owner_ = impl_.get();
    const std::wstring every = win::WidePath(impl_->directory + "*");
    impl_->find = FindFirstFileExW(every.c_str(), FindExInfoBasic, &impl_->data,
                                   directoriesOnly ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    impl_->haveFirst = impl_->find != INVALID_HANDLE_VALUE;
}

FileFind::~FileFind()
{
    if (impl_->find != INVALID_HANDLE_VALUE)
        FindClose(impl_->find);
}

bool FileFind::IsOpen() const
{
    return impl_->find != INVALID_HANDLE_VALUE;
}

const FindEntry* FileFind::Next()
{
    const uint32_t excluded = ExcludedByFilter(impl_->wanted);
    while (impl_->Advance()) {
        const WIN32_FIND_DATAW& d = impl_->data;
        const std::string name = win::Utf8(d.cFileName);
        if (name == "." || name == ".." || !MatchesMask(name, impl_->mask))
            continue;
        if ((d.dwFileAttributes & excluded) != 0 ||
            (impl_->directoriesOnly && !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)))
            continue;
        FindEntry& e = impl_->entry;
        e.name_ = name;
        e.attributes_ = d.dwFileAttributes;
        e.attributesRead_ = e.statted_ = true;
        e.typeHint_ = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kDirectory : kFile;
        e.mode_ = (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d.dwReserved0 : 0;   // the reparse tag
        e.size_ = e.typeHint_ == kDirectory ? 0 : static_cast<int64_t>((uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
        return &e;
    }
    return nullptr;
}

void FindEntry::EnsureStat() const
{
    // Everything came with the listing.
}

bool FindEntry::IsSymLink() const
{
    return win::IsLinkEntry(attributes_, mode_);
}

bool FindEntry::IsDirectory() const
{
    return typeHint_ == kDirectory;
}

uint32_t FindEntry::Attributes() const
{
    return attributes_;
}

int64_t FindEntry::Size() const
{
    return size_;
}

uint64_t FindEntry::Volume() const
{
    // A folder on another volume is mounted through a reparse point, which is never entered:
    // what a listing yields lives on the listed folder's volume.
    return owner_->Volume();
}

bool FindEntry::IsExecutableFile() const
{
    if (IsDirectory())
        return false;
    // The kinds of file the system starts by itself, without a program to open them.
    const size_t dot = name_.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : LowerAscii(name_.substr(dot));
    return ext == ".exe" || ext == ".com";
}

}  // namespace platform
