// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS search's rules for the shared walk: every entry named *.eps that is not a directory,
// whatever its attributes; hidden sub-directories are entered, system ones are not, and neither
// are the mounts of the system's pseudo file systems.
#pragma once

#include "platform/Find.h"
#include "search/DirWalk.h"

namespace search {

class EpsWalk : public DirWalk {
protected:
    bool IsWantedFile(const platform::FindEntry& entry) const override;
    bool EntersSubdirectory(const platform::FindEntry& entry) const override;
};

}  // namespace search
