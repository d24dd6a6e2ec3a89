// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "search/EpsWalk.h"

namespace search {

namespace {

// Encapsulated PostScript under each of its usual names.
const char* const kEpsMasks[] = {"*.eps", "*.epsi", "*.epsf"};
const char* const kPostScriptMask = "*.ps";

}  // namespace

bool IsEpsFileName(const std::string& name)
{
    for (const char* mask : kEpsMasks) {
        if (platform::MatchesMask(name, mask))
            return true;
    }
    return false;
}

bool EpsWalk::IsWantedFile(const platform::FindEntry& entry) const
{
    return IsEpsFileName(entry.Name());
}

void EpsWalk::FilePassedOver(const platform::FindEntry& entry)
{
    if (platform::MatchesMask(entry.Name(), kPostScriptMask))
        ++postScript_;
}

std::string PostScriptNotTakenText(int count, const std::string& verb, const std::string& place)
{
    const bool one = count == 1;
    const std::string them = one ? "it" : "them";
    return std::to_string(count) + (one ? " .ps file" : " .ps files") + " not taken; " + verb + " " + them + place +
           " to convert " + them;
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
