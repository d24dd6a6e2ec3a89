// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "search/EpsWalk.h"

namespace search {

bool EpsWalk::IsWantedFile(const platform::FindEntry& entry) const
{
    return platform::MatchesMask(entry.Name(), "*.eps");
}

bool EpsWalk::EntersSubdirectory(const platform::FindEntry& entry) const
{
    if (entry.Attributes() & platform::faSysFile)
        return false;
    // Only where another file system begins can a pseudo one be mounted, so the mount table is
    // asked about those folders alone. Process tables hold no figures, and some never end.
    return entry.Volume() == ListedVolume() ||
           !platform::IsPseudoFileSystem(platform::IncludeTrailingPathDelimiter(ListedDirectory()) + entry.Name());
}

}  // namespace search
