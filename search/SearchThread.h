// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS search of the Directory command: walks a directory tree off the user-interface thread,
// hands each EPS file found to the window it searches for, and tells it when it is over.
#pragma once

#include "search/EpsWalk.h"
#include "search/SearchView.h"
#include "toolkit/Thread.h"

#include <chrono>
#include <string>
#include <vector>

class TSearchThread : public toolkit::Thread, private search::EpsWalk {
public:
    TSearchThread(SearchView* mainForm, const std::string& rootDir);

    std::string RootDir;
    std::string CurrentDir;    // the directory entered last
    std::string CurrentFile;   // the file being handed to the list
    SearchView* MainForm;      // the window searched for; not owned
    // How long found files and the directory entered may wait before the window shows them.
    // Each hand-over costs a synchronous call; zero makes one for every directory and file.
    static constexpr std::chrono::milliseconds kHandOverInterval{5};
    std::chrono::milliseconds HandOverInterval = kHandOverInterval;

protected:
    void Execute() override;
    void Finish() override { FinishSearch(); }

private:
    bool Stopped() const override { return Terminated(); }
    void DirectoryEntered(const std::string& dir) override;
    bool FileFound(const std::string& path) override;
    bool Descends() const override;

    void HandOverWhenDue();
    void HandOver();
    void ShowDirectory();
    void AddFoundFile();
    void FinishSearch();

    std::vector<std::string> pending_;   // found, not yet in the list
    std::string shownDir_;
    int handedOver_ = 0;
    std::chrono::steady_clock::time_point lastHandOver_;
};
