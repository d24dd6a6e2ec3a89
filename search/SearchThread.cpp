#include "search/SearchThread.h"
#include "app/main.h"
#include "toolkit/Dialogs.h"
#include "toolkit/PathDisplay.h"
#include "toolkit/Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

TSearchThread::TSearchThread(TMainForm* mainForm, const std::string& rootDir)
    : RootDir(rootDir), MainForm(mainForm)
{
}

void TSearchThread::Execute()
{
    lastHandOver_ = std::chrono::steady_clock::now() - HandOverInterval;
    SearchDirectory(RootDir);
    // Whatever the walk gathered after the last hand-over, a stopped walk's last directory included.
    if (!pending_.empty() || CurrentDir != shownDir_)
        HandOver();
}

void TSearchThread::DirectoryEntered(const std::string& dir)
{
    CurrentDir = dir;
    HandOverWhenDue();
}

bool TSearchThread::FileFound(const std::string& path)
{
    pending_.push_back(path);
    ++handedOver_;
    HandOverWhenDue();
    return true;
}

bool TSearchThread::Descends() const
{
    // Read by the walk for each directory; the menu that changes it is locked meanwhile.
    return MainForm->IncludeSubdirs;
}

void TSearchThread::HandOverWhenDue()
{
    if (std::chrono::steady_clock::now() - lastHandOver_ >= HandOverInterval)
        HandOver();
}

void TSearchThread::HandOver()
{
    Synchronize([this] {
        if (CurrentDir != shownDir_)
            ShowDirectory();
        if (!pending_.empty())
            AddFoundFile();
    });
    lastHandOver_ = std::chrono::steady_clock::now();
}

void TSearchThread::ShowDirectory()
{
    toolkit::ShowPathInStatusBar(MainForm->StatusBar, CurrentDir);
    shownDir_ = CurrentDir;
}

void TSearchThread::AddFoundFile()
{
    for (const std::string& path : pending_) {
        CurrentFile = path;
        MainForm->AddFile(CurrentFile);
    }
    pending_.clear();
    MainForm->FoundLabel->setText(QString::number(MainForm->EntryCount()));
}

void TSearchThread::FinishSearch()
{
    MainForm->UnlockAfterSearch();
    MainForm->StatusBar->clearMessage();
    MainForm->FoundThisStep = handedOver_;
    // A search stopped because the program is ending has nothing left to report to.
    if (MainForm->chkFound->isChecked() && !MainForm->Closing) {
        if (MainForm->FoundThisStep > 0)
            toolkit::MessageDlg(toolkit::MsgKind::Information,
                                "Number of files found at this step: " + std::to_string(MainForm->FoundThisStep));
        else
            toolkit::MessageDlg(toolkit::MsgKind::Information, "No eps files found!");
    }
    MainForm->CnvButton->setFocus();
    MainForm->RefreshListInfo();
    MainForm->SearchEnded();
}
