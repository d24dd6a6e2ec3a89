// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "search/DirWalk.h"

#include <algorithm>
#include <vector>

namespace search {

std::string DirectoryText(const std::string& dir)
{
    return platform::ExcludeTrailingPathDelimiter(dir);
}

void DirWalk::SearchDirectory(const std::string& path)
{
    if (Stopped())
        return;
    const std::string dir = DirectoryText(path);
    DirectoryEntered(dir);

    // One listing serves both steps. No attribute is asked for in the listing itself, so only
    // the entries that need them cost a look-up. The file system's own order is its hash order
    // here, so names are handed over and entered in name order instead.
    std::vector<std::string> files;
    std::vector<std::string> subdirectories;
    {
        listedDir_ = dir;
        listedVolume_ = platform::VolumeOf(dir);
        platform::FileFind find(platform::IncludeTrailingPathDelimiter(dir) + "*", platform::faAnyFile);
        while (const platform::FindEntry* entry = find.Next()) {
            if (entry->IsDirectory()) {
                if (!entry->IsSymLink() && EntersSubdirectory(*entry))
                    subdirectories.push_back(entry->Name());
            } else if (IsWantedFile(*entry)) {
                files.push_back(entry->Name());
            } else {
                FilePassedOver(*entry);
            }
        }
    }
    std::sort(files.begin(), files.end(), platform::NameOrderLess);
    // A plain name cannot change the absolute form of its directory, which is worked out once.
    const std::string absolutePrefix = platform::FullPathName(platform::IncludeTrailingPathDelimiter(dir));
    for (const std::string& name : files) {
        if (!FileFound(absolutePrefix + name))
            break;
    }
    if (!Descends())
        return;
    std::sort(subdirectories.begin(), subdirectories.end(), platform::NameOrderLess);
    for (const std::string& name : subdirectories) {
        if (Stopped())
            return;
        SearchDirectory(platform::IncludeTrailingPathDelimiter(dir) + name);
    }
}

}  // namespace search
