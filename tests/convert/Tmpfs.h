// SPDX-License-Identifier: GPL-3.0-or-later
// A small tmpfs mounted on a folder for the length of a test: full or read-only file systems
// without relying on permission bits, which root ignores. Needs root; Mounted() says if it worked.
// Under Wine the mount is made on the Linux side, where the Windows program's folder lies.
#pragma once

#include "tests/support/TempDir.h"

#include <string>

namespace testutil {

class Tmpfs {
public:
    Tmpfs(const std::string& folder, const std::string& size) : folder_(folder)
    {
        int rc = -1;
        Shell("mount -t tmpfs -o size=" + size + " vellora-test " + ShellPath(folder) + " 2>/dev/null", &rc);
        mounted_ = rc == 0;
    }
    ~Tmpfs()
    {
        if (mounted_)
            Shell("umount " + ShellPath(folder_));
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    void MakeReadOnly() const { Shell("mount -o remount,ro " + ShellPath(folder_)); }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace testutil
