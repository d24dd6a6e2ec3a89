// SPDX-License-Identifier: GPL-3.0-or-later
// The Ghostscript locator's worker: walks the fixed drives one after the other for the
// executable and stops at the first one it finds.
#pragma once

#include "search/GsWalk.h"
#include "search/LocatorView.h"
#include "toolkit/Thread.h"

#include <string>
#include <vector>

class TGSThread : public toolkit::Thread, private search::GsWalk {
public:
    // drives: the roots the dialog lists, searched in this order.
    TGSThread(LocatorView* view, std::vector<std::string> drives);

    bool Found = false;        // ends the walk over the drives
    std::string DriveRoot;     // the drive being searched
    std::string CurrentDir;    // the directory entered last
    std::string Candidate;     // the executable under test
    LocatorView* Dialog;       // not owned

protected:
    void Execute() override;
    void Finish() override { FinishSearch(); }

private:
    bool Stopped() const override { return Terminated() || Found; }
    void DirectoryEntered(const std::string& dir) override;
    bool FileFound(const std::string& path) override;

    void SelectDrive(int index);
    void ShowDirectory();
    void TestCandidate();
    void FinishSearch();

    std::vector<std::string> drives_;
};
