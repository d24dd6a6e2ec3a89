// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/GSThread.h"
#include "search/FindIt.h"
#include "toolkit/PathDisplay.h"

#include <QLineEdit>
#include <QListWidget>

TGSThread::TGSThread(TFindItForm* dialog, std::vector<std::string> drives)
    : Dialog(dialog), drives_(std::move(drives))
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
    // A drive is ticked when the next one begins; the last one searched stays unticked.
    Dialog->DriveListBox->setCurrentRow(index);
    if (index > 0)
        Dialog->DriveListBox->item(index - 1)->setCheckState(Qt::Checked);
}

void TGSThread::ShowDirectory()
{
    toolkit::ShowPathInField(Dialog->Edit1, CurrentDir);
}

void TGSThread::TestCandidate()
{
    if (!IsGsExecutableName(Candidate))
        return;
    Found = true;
    Dialog->GsFound = true;
    Dialog->GsPath = Candidate;
    Terminate();
}

void TGSThread::FinishSearch()
{
    Dialog->Edit1->clear();
    // The search is over before the close handling runs, which hands its result over.
    Dialog->Running = false;
    Dialog->Searcher = nullptr;
    Dialog->close();
}
