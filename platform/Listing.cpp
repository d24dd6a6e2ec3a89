// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of a directory listing that hold on every system: which entries the attribute bits
// admit, and how a name matches a mask.
#include "platform/Attributes.h"
#include "platform/Find.h"
#include "platform/Names.h"

namespace platform {

namespace {

bool MatchFrom(const char* name, const char* mask)
{
    // Iterative glob with one backtrack point for the last '*'.
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask == '?' || (*mask && LowerAscii(*mask) == LowerAscii(*name))) {
            ++mask;
            ++name;
        } else if (starMask) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*mask == '*')
        ++mask;
    return *mask == '\0';
}

}  // namespace

bool AdmittedByFilter(uint32_t entryAttributes, uint32_t wanted)
{
    return (entryAttributes & ExcludedByFilter(wanted)) == 0;
}

uint32_t ExcludedByFilter(uint32_t wanted)
{
    return ~wanted & (faHidden | faSysFile | faVolumeID | faDirectory);
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*" || mask == "*")
        return true;
    return MatchFrom(name.c_str(), mask.c_str());
}

}  // namespace platform
