// SPDX-License-Identifier: GPL-3.0-or-later
#include "gsfork/HelperPlace.h"

#include "platform/Files.h"
#include "platform/Names.h"

namespace gsfork {

// VELLORA_GS_FORK_HELPER (its file name) and VELLORA_GS_FORK_BUILD_PATH come from the build where
// it makes the helper; the install puts it into ../libexec/vellora/ from the program's folder.
std::string HelperPath()
{
#ifdef VELLORA_GS_FORK_HELPER
    const std::string dir = platform::ExtractFilePath(platform::ExecutablePath());
    for (const std::string& path : {dir + VELLORA_GS_FORK_HELPER, dir + "../libexec/vellora/" VELLORA_GS_FORK_HELPER,
                                    std::string(VELLORA_GS_FORK_BUILD_PATH)}) {
        if (platform::FileExists(path))
            return path;
    }
#endif
    return {};
}

}  // namespace gsfork
