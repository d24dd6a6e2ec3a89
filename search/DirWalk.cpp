#include "search/DirWalk.h"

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

    // One listing serves both steps: the files are handed over as they come, the
    // sub-directories to enter are noted for afterwards. No attribute is asked for in the
    // listing itself, so only the entries that need them cost a look-up.
    std::vector<std::string> subdirectories;
    {
        platform::FileFind find(platform::IncludeTrailingPathDelimiter(dir) + "*", platform::faAnyFile);
        // A plain name cannot change the absolute form of its directory, which is worked out once.
        const std::string absolutePrefix = platform::FullPathName(platform::IncludeTrailingPathDelimiter(dir));
        bool takingFiles = true;
        while (const platform::FindEntry* entry = find.Next()) {
            if (entry->IsDirectory()) {
                if (!entry->IsSymLink() && EntersSubdirectory(*entry))
                    subdirectories.push_back(entry->Name());
            } else if (takingFiles && IsWantedFile(*entry)) {
                takingFiles = FileFound(absolutePrefix + entry->Name());
            }
        }
    }
    if (!Descends())
        return;
    for (const std::string& name : subdirectories) {
        if (Stopped())
            return;
        SearchDirectory(platform::IncludeTrailingPathDelimiter(dir) + name);
    }
}

}  // namespace search
