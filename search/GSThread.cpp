// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/GSThread.h"

TGSThread::TGSThread(LocatorView* view, std::vector<std::string> drives)
    : Dialog(view), drives_(std::move(drives))
{
}

void TGSThread::Execute()
{
    Found = false;
    // A stop does not end this loop: the remaining drives are still selected in turn, and
    // each one's walk returns at once.
    for (size_t i = 0; i < drives_.size() && !Found; ++i) {
        Synchronize([this, i] { SelectDrive(static_cast<int>(i)); });
        DriveRoot = drives_[i];
        SearchDrive(DriveRoot);
    }
}

void TGSThread::DirectoryEntered(const std::string& dir)
{
    CurrentDir = dir;
    Synchronize([this] { ShowDirectory(); });
}

bool TGSThread::FileFound(const std::string& path)
{
    Candidate = path;
    TestCandidate();
    return !Found;
}

void TGSThread::SelectDrive(int index)
{
    Dialog->ShowDrive(index);
}

void TGSThread::ShowDirectory()
{
    Dialog->ShowFolder(CurrentDir);
}

void TGSThread::TestCandidate()
{
    if (!IsGsExecutableName(Candidate))
        return;
    Found = true;
    Synchronize([this] { Dialog->GsFoundAt(Candidate); });
    Terminate();
}

void TGSThread::FinishSearch()
{
    Dialog->LocatorFinished();
}
