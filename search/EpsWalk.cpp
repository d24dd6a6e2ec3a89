#include "search/EpsWalk.h"

namespace search {

bool EpsWalk::IsWantedFile(const platform::FindEntry& entry) const
{
    return platform::MatchesMask(entry.Name(), "*.eps");
}

bool EpsWalk::EntersSubdirectory(const platform::FindEntry& entry) const
{
    return (entry.Attributes() & platform::faSysFile) == 0;
}

}  // namespace search
