// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchThread.h"

TSearchThread::TSearchThread(SearchView* mainForm, const std::string& rootDir)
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
    return MainForm->IncludesSubfolders();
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
    MainForm->ShowSearchedFolder(CurrentDir);
    shownDir_ = CurrentDir;
}

void TSearchThread::AddFoundFile()
{
    if (!pending_.empty())
        CurrentFile = pending_.back();
    MainForm->AddFoundFiles(pending_);
    pending_.clear();
}

void TSearchThread::FinishSearch()
{
    MainForm->SearchFinished(handedOver_, PostScriptPassedOver());
}
