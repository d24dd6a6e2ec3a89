// SPDX-License-Identifier: GPL-3.0-or-later
// What one conversion run did with its files: which it began, which of them got their PDF from
// it, which of those its box cuts, and what it said of each. Tells which entries of the list the
// run is done with, and what each of the others says after it.
#pragma once

#include "convert/FigureOutcome.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

class RunRecord {
public:
    void Clear();
    void NoteStarted(const std::string& path) { started_.insert(path); }
    void NoteConverted(const std::string& path) { converted_.insert(path); }
    // What came of a figure the run began: converted, cut by its box, or failed, and its note.
    void NoteOutcome(const FigureOutcome& outcome);

    // The run wrote the PDF of path and its drawing lies within its box, or the run never began
    // path and its PDF is there already. A file the run began and did not convert (an error, a
    // cancel in its middle) is not done, whatever PDF of an earlier run lies beside it; nor is one
    // whose PDF cuts its drawing, which stays for the user to look at.
    bool Done(const std::string& path) const;
    bool Started(const std::string& path) const { return started_.count(path) != 0; }
    // What the figure's entry says after the run (RunMessages' FigureNote); empty for most.
    std::string NoteOf(const std::string& path) const;
    int ConvertedCount() const { return static_cast<int>(converted_.size()); }
    int CutCount() const { return static_cast<int>(cut_.size()); }

private:
    std::unordered_set<std::string> started_;
    std::unordered_set<std::string> converted_;
    std::unordered_set<std::string> cut_;
    std::unordered_map<std::string, std::string> notes_;
};
