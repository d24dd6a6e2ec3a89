// SPDX-License-Identifier: GPL-3.0-or-later
// What one conversion run did with its files: which it began and which of them got their PDF
// from it. Tells which entries of the list the run is done with.
#pragma once

#include <string>
#include <unordered_set>

class RunRecord {
public:
    void Clear();
    void NoteStarted(const std::string& path) { started_.insert(path); }
    void NoteConverted(const std::string& path) { converted_.insert(path); }

    // The run wrote the PDF of path, or the run never began path and its PDF is there already.
    // A file the run began and did not convert (an error, a cancel in its middle) is not done,
    // whatever PDF of an earlier run lies beside it.
    bool Done(const std::string& path) const;

private:
    std::unordered_set<std::string> started_;
    std::unordered_set<std::string> converted_;
};
