// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenQueue.h"

#include "platform/Files.h"
#include "platform/Names.h"
#include "search/FigureNames.h"

std::vector<std::string> OpenQueue::Add(const std::vector<std::string>& paths)
{
    std::vector<std::string> skipped;
    bool runOpen = false;   // skipped paths between two figures do not split their add step
    for (const std::string& given : paths) {
        const std::string path = platform::FullPathName(given);
        if (platform::DirectoryExists(path)) {
            steps_.push_back({true, {platform::ExcludeTrailingPathDelimiter(path)}});
            runOpen = false;
        } else if (!platform::FileExists(path)) {
            skipped.push_back("vellora: skipped, no such file or folder: " + given);
        } else if (!HasFigureName(path)) {
            skipped.push_back(std::string("vellora: skipped, not a figure (") + kFigureNamesText + "): " + given);
        } else {
            if (!runOpen)
                steps_.push_back({false, {}});
            steps_.back().paths.push_back(path);
            runOpen = true;
        }
    }
    return skipped;
}

OpenQueue::Step OpenQueue::TakeNext()
{
    Step next = std::move(steps_.front());
    steps_.pop_front();
    return next;
}
