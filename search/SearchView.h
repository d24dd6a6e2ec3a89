// SPDX-License-Identifier: GPL-3.0-or-later
// What the EPS search needs of the window it searches for: whether to go into sub-folders, and
// the three things it reports. IncludesSubfolders is read on the search's own thread; the others
// are called on the user-interface thread, through a synchronous hand-over.
#pragma once

#include <string>
#include <vector>

class SearchView {
public:
    virtual ~SearchView() = default;

    virtual bool IncludesSubfolders() const = 0;
    virtual void ShowSearchedFolder(const std::string& dir) = 0;
    virtual void AddFoundFiles(const std::vector<std::string>& paths) = 0;
    // The search is over; found is the number of files it handed over, postScriptLeft the number
    // of PostScript files (*.ps) it passed over.
    virtual void SearchFinished(int found, int postScriptLeft) = 0;
};
