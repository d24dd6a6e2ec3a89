// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/GsWalk.h"
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "platform/SystemNames.h"

namespace search {

void GsWalk::SearchDrive(const std::string& root)
{
    driveVolume_ = platform::VolumeOf(root);
    SearchDirectory(root);
}

bool GsWalk::IsGsExecutableName(const std::string& path)
{
    return platform::LowerAscii(platform::ExtractFileName(path)) == platform::kGsExecutableName;
}

bool GsWalk::IsWantedFile(const platform::FindEntry& entry) const
{
    return IsGsExecutableName(entry.Name()) && entry.IsExecutableFile();
}

bool GsWalk::EntersSubdirectory(const platform::FindEntry& entry) const
{
    return (entry.Attributes() & (platform::faHidden | platform::faSysFile)) == 0 &&
           entry.Volume() == driveVolume_;
}

}  // namespace search
