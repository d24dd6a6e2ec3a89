// SPDX-License-Identifier: GPL-3.0-or-later
// Figures and folders handed to the program from outside (its command line, a drop on the list),
// waiting to be added: runs of .eps files as one add step each, every folder a search of its own,
// one after another. What cannot be added is skipped with a note.
#pragma once

#include <deque>
#include <string>
#include <vector>

class OpenQueue {
public:
    struct Step {
        bool isFolder = false;
        std::vector<std::string> paths;   // a folder's step holds the folder alone
    };

    // Queues the paths, made absolute, in their order; returns a note for each one skipped.
    std::vector<std::string> Add(const std::vector<std::string>& paths);
    bool Empty() const { return steps_.empty(); }
    Step TakeNext();
    void Clear() { steps_.clear(); }

private:
    std::deque<Step> steps_;
};
