// SPDX-License-Identifier: GPL-3.0-or-later
// The Ghostscript locator's rules for the shared walk over one drive: executable files named like
// Ghostscript's console program, whatever their attributes; hidden and system directories are
// not entered, and neither are folders where another file system is mounted.
#pragma once

#include "platform/Find.h"
#include "search/DirWalk.h"

#include <cstdint>

namespace search {

class GsWalk : public DirWalk {
public:
    // Walks the drive whose root this is.
    void SearchDrive(const std::string& root);
    // Whether a path's file-name part is the executable's name (letters A to Z in either case).
    static bool IsGsExecutableName(const std::string& path);

protected:
    bool IsWantedFile(const platform::FindEntry& entry) const override;
    bool EntersSubdirectory(const platform::FindEntry& entry) const override;

private:
    uint64_t driveVolume_ = 0;
};

}  // namespace search
