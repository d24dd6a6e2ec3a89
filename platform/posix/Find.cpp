// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a directory by pattern on POSIX: readdir order, names matched first, the file
// system asked for types, attributes and sizes only where they are needed.
#include "platform/Attributes.h"
#include "platform/Find.h"
#include "platform/posix/PosixAttributes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace platform {

struct FileFind::Impl {
    DIR* dir = nullptr;
    std::string directory;   // with a trailing delimiter
    std::string mask;
    uint32_t wanted = 0;
    bool directoriesOnly = false;
    FindEntry entry;

    std::string PathOf(const std::string& name) const { return directory + name; }
    int Fd() const { return dirfd(dir); }
};

FileFind::FileFind(const std::string& pattern, uint32_t wanted, bool directoriesOnly)
    : impl_(std::make_unique<Impl>())
{
    const size_t d = pattern.rfind('/');
    std::string directory = d == std::string::npos ? std::string("./") : pattern.substr(0, d + 1);
    impl_->mask = d == std::string::npos ? pattern : pattern.substr(d + 1);
    impl_->directory = directory;
    impl_->wanted = wanted;
    impl_->directoriesOnly = directoriesOnly;
    impl_->dir = opendir(directory.c_str());
    impl_->entry.owner_ = impl_.get();
}

FileFind::~FileFind()
{
    if (impl_->dir)
        closedir(impl_->dir);
}

bool FileFind::IsOpen() const
{
    return impl_->dir != nullptr;
}

const FindEntry* FileFind::Next()
{
    if (!impl_->dir)
        return nullptr;
    const uint32_t excluded = ExcludedByFilter(impl_->wanted);
    while (dirent* d = readdir(impl_->dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        if (!MatchesMask(d->d_name, impl_->mask))
            continue;
        FindEntry& e = impl_->entry;
        e.name_ = d->d_name;
        e.typeHint_ = d->d_type;
        e.statted_ = e.attributesRead_ = e.statFailed_ = false;
        if (impl_->directoriesOnly && !e.IsDirectory())
            continue;
        if (excluded == faDirectory) {
            if (e.IsDirectory())
                continue;
        } else if (excluded != 0 && !AdmittedByFilter(e.Attributes(), impl_->wanted)) {
            continue;
        }
        return &e;
    }
    return nullptr;
}

void FindEntry::EnsureStat() const
{
    if (statted_)
        return;
    statted_ = true;
    struct stat st;
    const int fd = owner_->Fd();
    if (fstatat(fd, name_.c_str(), &st, 0) != 0 &&
        fstatat(fd, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        statFailed_ = true;
        return;
    }
    mode_ = st.st_mode;
    size_ = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    volume_ = static_cast<uint64_t>(st.st_dev);
    if (typeHint_ == DT_UNKNOWN) {
        struct stat lst;
        typeHint_ = (fstatat(fd, name_.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode))
                        ? DT_LNK
                        : (S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
    }
}

bool FindEntry::IsSymLink() const
{
    if (typeHint_ == DT_UNKNOWN)
        EnsureStat();
    return typeHint_ == DT_LNK;
}

bool FindEntry::IsDirectory() const
{
    if (typeHint_ == DT_DIR)
        return true;
    if (typeHint_ != DT_LNK && typeHint_ != DT_UNKNOWN)
        return false;
    EnsureStat();
    return !statFailed_ && S_ISDIR(mode_);
}

uint32_t FindEntry::Attributes() const
{
    if (attributesRead_)
        return attributes_;
    attributesRead_ = true;
    EnsureStat();
    if (statFailed_) {
        attributes_ = faNormal;
        return attributes_;
    }
    attributes_ = ReadAttributes(owner_->PathOf(name_), name_, mode_);
    if (IsSymLink() && S_ISDIR(mode_))
        attributes_ |= faSymLink;
    return attributes_;
}

int64_t FindEntry::Size() const
{
    EnsureStat();
    return statFailed_ ? 0 : size_;
}

uint64_t FindEntry::Volume() const
{
    EnsureStat();
    return volume_;
}

bool FindEntry::IsExecutableFile() const
{
    EnsureStat();
    return !statFailed_ && S_ISREG(mode_) && (mode_ & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace platform
