// SPDX-License-Identifier: GPL-3.0-or-later
// Drives on POSIX: the mount points of real file systems, read from the mount table.
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/posix/UserFolders.h"

#include <mntent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace platform {

namespace {

struct Mount {
    std::string dir;
    std::string type;
    std::string source;
};

const std::set<std::string> kPseudoTypes = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue", "debugfs",
    "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs",
    "autofs", "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs", "squashfs",
    "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
};
const std::set<std::string> kRemoteTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph", "glusterfs",
    "fuse.rclone", "davfs",
};

bool IsWithin(const std::string& dir, const std::string& top)
{
    if (top.empty())
        return false;
    const std::string prefix = IncludeTrailingPathDelimiter(top);
    return dir == top || dir.compare(0, prefix.size(), prefix) == 0;
}

bool UnderSystemTree(const std::string& dir)
{
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap"}) {
        if (IsWithin(dir, prefix))
            return !IsWithin(dir, "/run/media");
    }
    return false;
}

// A RAM disk is a drive of the user's only where users put their own: below the home folder or
// where removable media and manual mounts go. Elsewhere (/tmp and the like) it is the system's
// scratch space. The root stays a drive whatever it is, or there would be nothing to start from.
bool IsUsersRamDisk(const std::string& dir)
{
    if (dir == "/")
        return true;
    for (const std::string& top : {HomeDirectory(), std::string("/media"), std::string("/mnt"), std::string("/run/media")}) {
        if (IsWithin(dir, top))
            return true;
    }
    return false;
}

// A mount the drive list shows; what is mounted over it later hides it all the same.
bool IsDriveMount(const Mount& m)
{
    if (kPseudoTypes.count(m.type) || UnderSystemTree(m.dir))
        return false;
    return !(m.type == "tmpfs" || m.type == "ramfs") || IsUsersRamDisk(m.dir);
}

std::vector<Mount> MountTable()
{
    std::vector<Mount> mounts;
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (!table)
        return mounts;
    while (mntent* m = getmntent(table))
        mounts.push_back({m->mnt_dir, m->mnt_type, m->mnt_fsname});
    endmntent(table);
    return mounts;
}

bool IsRemovableDevice(const std::string& source)
{
    if (source.compare(0, 5, "/dev/") != 0)
        return false;
    const std::string name = ExtractFileName(source);
    for (const std::string& candidate : {"/sys/class/block/" + name + "/removable",
                                         "/sys/class/block/" + name + "/../removable"}) {
        std::ifstream in(candidate);
        int flag = 0;
        if (in >> flag)
            return flag == 1;
    }
    return false;
}

DriveType TypeOf(const Mount& m)
{
    if (m.type == "tmpfs" || m.type == "ramfs")
        return DriveType::RamDisk;
    if (kRemoteTypes.count(m.type) || m.source.find("://") != std::string::npos)
        return DriveType::Remote;
    if (m.type == "iso9660" || m.type == "udf")
        return DriveType::CdRom;
    if (IsRemovableDevice(m.source))
        return DriveType::Removable;
    if (m.source.compare(0, 5, "/dev/") == 0 || m.type == "overlay" || m.type == "btrfs" ||
        m.type == "zfs" || m.type == "xfs" || m.type.compare(0, 3, "ext") == 0)
        return DriveType::Fixed;
    return DriveType::Unknown;
}

// The real file systems, one mount per device, in path order; the latest mount of a
// directory is the one in force.
std::vector<Mount> RealMounts()
{
    std::vector<Mount> inForce;
    for (const Mount& m : MountTable()) {
        inForce.erase(std::remove_if(inForce.begin(), inForce.end(),
                                     [&](const Mount& x) { return x.dir == m.dir; }),
                      inForce.end());
        if (IsDriveMount(m))
            inForce.push_back(m);
    }
    std::sort(inForce.begin(), inForce.end(), [](const Mount& a, const Mount& b) { return a.dir < b.dir; });
    std::vector<Mount> result;
    std::set<dev_t> devices;
    for (const Mount& m : inForce) {
        struct stat st;
        if (stat(m.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (devices.insert(st.st_dev).second)
            result.push_back(m);
    }
    return result;
}

}  // namespace

std::vector<std::string> Drives()
{
    std::vector<std::string> roots;
    for (const Mount& m : RealMounts())
        roots.push_back(m.dir);
    return roots;
}

std::vector<std::string> FixedDrives()
{
    std::vector<std::string> roots;
    for (const Mount& m : RealMounts()) {
        if (TypeOf(m) == DriveType::Fixed)
            roots.push_back(m.dir);
    }
    return roots;
}

std::string DriveCaption(const std::string& root)
{
    return root;   // a mount point has no letter
}

DriveType GetDriveType(const std::string& root)
{
    const std::string dir = ExcludeTrailingPathDelimiter(root);
    DriveType type = DirectoryExists(dir) ? DriveType::NoRootDir : DriveType::Unknown;
    for (const Mount& m : MountTable()) {
        if (m.dir == dir)
            type = kPseudoTypes.count(m.type) ? DriveType::Unknown : TypeOf(m);
    }
    return type;
}

std::string DriveOf(const std::string& path)
{
    const std::string full = FullPathName(path);
    std::string best;
    for (const std::string& root : Drives()) {
        const std::string prefix = IncludeTrailingPathDelimiter(root);
        if ((full == root || full.compare(0, prefix.size(), prefix) == 0) && root.size() > best.size())
            best = root;
    }
    return best;
}

bool IsPseudoFileSystem(const std::string& dir)
{
    // The table names mount points by their real paths.
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real))
        return false;
    bool pseudo = false;
    for (const Mount& m : MountTable()) {
        if (m.dir == real)
            pseudo = kPseudoTypes.count(m.type) != 0;   // the latest mount of a folder is in force
    }
    return pseudo;
}

uint64_t VolumeOf(const std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_dev);
}

}  // namespace platform
