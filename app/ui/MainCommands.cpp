// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: what fills, prunes and converts the list, the searches, the
// configuration and help. Building the window and its events are in main.cpp.
#include "app/ui/main.h"

#include "app/EpsList.h"
#include "app/ui/About.h"
#include "config/Settings.h"
#include "config/ui/Configuration.h"
#include "convert/RunMessages.h"
#include "convert/ui/Convert.h"
#include "ghostscript/GsOptions.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/SystemNames.h"
#include "search/EpsWalk.h"
#include "search/SearchThread.h"
#include "search/ui/selectdir.h"
#include "toolkit/Desktop.h"
#include "toolkit/Dialogs.h"
#include "toolkit/PathDisplay.h"
#include "toolkit/Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include <ostream>

// ---- The list ---------------------------------------------------------------------------------

int TMainForm::EntryCount() const
{
    return files_->Count();
}

const std::string& TMainForm::EntryPath(int i) const
{
    return files_->Path(i);
}

bool TMainForm::EntryChecked(int i) const
{
    return files_->Checked(i);
}

void TMainForm::SetEntryChecked(int i, bool checked)
{
    files_->SetChecked(i, checked);
}

int TMainForm::SelectedIndex() const
{
    const QModelIndexList selected = CheckListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void TMainForm::SelectIndex(int i)
{
    const bool wasSelecting = selecting_;
    selecting_ = true;
    QItemSelectionModel* selection = CheckListBox1->selectionModel();
    if (i < 0 || i >= files_->Count())
        selection->clear();
    else
        selection->setCurrentIndex(files_->index(i), QItemSelectionModel::ClearAndSelect);
    selecting_ = wasSelecting;
}

void TMainForm::AddFile(const std::string& path)
{
    files_->Add(path);
}

void TMainForm::RefreshListInfo()
{
    FileCount = files_->Count();
    FoundLabel->setText(QString::number(FileCount));
    int selected = SelectedIndex();
    if (selected < 0 && FileCount > 0) {
        SelectIndex(0);
        selected = 0;
    }
    if (selected < 0)
        Edit3->clear();
    else
        Edit3->setText(files_->Text(selected));
}

void TMainForm::ListBox1Click()
{
    if (!selecting_)
        RefreshListInfo();
}

void TMainForm::ListBox1KeyPress()
{
    RefreshListInfo();
}

void TMainForm::ReportGathered()
{
    if (!chkFound->isChecked())
        return;
    if (FoundThisStep == 0)
        toolkit::MessageDlg(toolkit::MsgKind::Information, "No eps files found!");
    else
        toolkit::MessageDlg(toolkit::MsgKind::Information,
                            "Number of files gathered at this step: " + std::to_string(FoundThisStep));
}

void TMainForm::AddChosenFiles(const std::vector<std::string>& paths)
{
    toolkit::SetScreenCursor(toolkit::Cursor::Hourglass);
    for (const std::string& path : paths) {
        AddFile(platform::FullPathName(path));
        ++FoundThisStep;
    }
    toolkit::SetScreenCursor(toolkit::Cursor::Default);
    CnvButton->setFocus();
}

void TMainForm::Files1Click()
{
    FoundThisStep = 0;
    if (OpenDialog.Execute())
        AddChosenFiles(OpenDialog.Files);
    ReportGathered();
    RefreshListInfo();
}

void TMainForm::RemoveSelectedFile()
{
    const int p = SelectedIndex();
    if (p >= 0) {
        if (Settings.AskConfirmations && !toolkit::Confirm("Remove file: " + files_->Path(p) + "?"))
            return;
        files_->RemoveAt(p);
        const int left = files_->Count();
        SelectIndex(p < left ? p : left - 1);
    }
    RefreshListInfo();
}

void TMainForm::RemoveCheckedFiles()
{
    RemoveCheckedFiles(Settings.AskConfirmations);
}

void TMainForm::RemoveCheckedFiles(bool confirm)
{
    if (confirm && !toolkit::Confirm("Remove checked files?"))
        return;
    // Removing the ticked ones among the first FileCount entries in one pass leaves exactly what
    // visiting them one by one would, without the cost of a removal per entry.
    files_->RemoveCheckedAmongFirst(FileCount);
    SelectIndex(files_->Count() > 0 ? 0 : -1);
    RefreshListInfo();
}

void TMainForm::ClearFileList()
{
    if (Settings.AskConfirmations && !toolkit::Confirm("Clear the file list?"))
        return;
    files_->Clear();
    RefreshListInfo();
}

void TMainForm::DropConvertedFiles(const RunRecord& run)
{
    StatusBar->showMessage("Checking for the converted files!");
    StatusBar->repaint();   // a long list takes a moment; the user sees what is going on
    files_->TickDoneAmongFirst(FileCount, run);
    files_->NoteAfter(run);
    RemoveCheckedFiles(false);
    StatusBar->clearMessage();
}

void TMainForm::ConvertAll()
{
    if (FileCount <= 0)
        return;
    if (Settings.AskConfirmations && !toolkit::Confirm("Convert " + std::to_string(FileCount) + " files?"))
        return;
    // After a cancel the dialog is gone while the run still finishes its file: the PDFs are
    // looked for only once it has ended.
    if (StartRun({}))
        CnvForm->WhenRunEnds([this] { FinishConvert(); });
}

bool TMainForm::StartRun(std::vector<std::string> files, const std::function<void(ConversionSettings&)>& adjust)
{
    // The program is chosen here, once for the whole run: the configured executable is started to
    // see whether it starts.
    const RunCheck check = CheckBeforeRun(Settings.GsParameters, config::GsCandidatesOf(Settings), ProbeGhostscript);
    if (!check.Passed()) {
        toolkit::MessageDlg(toolkit::MsgKind::Error, RunRefusalMessage(check));
        return false;
    }
    ConversionSettings run = config::ConversionSettingsOf(Settings, check.program);
    if (adjust)
        adjust(run);
    // A cancelled run may still be finishing its file and reading the dialog's list; what
    // follows it (the list pruned) comes first.
    CnvForm->WaitForRun();
    if (Closing || FileCount <= 0)
        return false;
    if (files.empty()) {   // the whole list
        files.reserve(static_cast<size_t>(FileCount));
        for (int i = 0; i < FileCount; ++i)
            files.push_back(files_->Path(i));
    }
    CnvForm->Run(std::move(files), std::move(run));
    return true;
}

void TMainForm::ConvertWithDrawingsBox(const std::string& path)
{
    if (!StartRun({path}, [](ConversionSettings& run) { run.box = BoxChoice::Drawing; }))
        return;
    CnvForm->WhenRunEnds([this, path] {
        if (Closing)
            return;
        const RunRecord& run = CnvForm->LastRun;
        files_->NoteAfter(run);
        for (int i = 0; i < files_->Count(); ++i) {
            if (files_->Path(i) == path && run.Done(path)) {
                files_->RemoveAt(i);
                break;
            }
        }
        RefreshListInfo();
        ShowRunSummary();
        if (Settings.BeepWhenDone)
            toolkit::Beep();
    });
}

void TMainForm::FinishConvert()
{
    if (Closing)
        return;
    DropConvertedFiles(CnvForm->LastRun);
    ShowRunSummary();
    if (Settings.BeepWhenDone)
        toolkit::Beep();
    if (Settings.ExitWhenDone)
        close();
}

// ---- Search, configuration and help commands -----------------------------------------------

void TMainForm::Directories1Click()
{
    if (DirForm->ShowModal() != QDialog::Accepted)
        return;
    SearchFolder(DirForm->CurrentDirectory());
}

bool TMainForm::SearchFolder(const std::string& dir)
{
    if (Settings.AskConfirmations && IncludeSubdirs &&
        !toolkit::Confirm("Search trough directory and subdirectories?"))
        return false;
    SearchDir = dir;
    LockForSearch();
    SearchWorker = new TSearchThread(this, SearchDir);   // frees itself after its end step
    SearchWorker->Start();
    return true;
}

void TMainForm::OpenPaths(const std::vector<std::string>& paths, bool report)
{
    for (const std::string& note : openQueue_.Add(paths)) {
        if (report)
            *SkippedReport << note << std::endl;
        skipped_.push_back(note);
    }
    OpenNextStep();
}

namespace {

// The notes of skipped paths as one status-bar line: "Skipped, not an .eps file: a.txt; ...".
QString SkippedLine(const std::vector<std::string>& notes)
{
    const std::string prefix = "vellora: ";
    std::string line;
    for (const std::string& note : notes) {
        const std::string text = note.rfind(prefix, 0) == 0 ? note.substr(prefix.size()) : note;
        line += (line.empty() ? "" : "; ") + text;
    }
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return toolkit::PathToQt(line);
}

}  // namespace

void TMainForm::ShowSkipped()
{
    // Last, so that a search's folder in the status bar does not hide it. A start from the menu
    // has no terminal: this is where the user learns of them.
    if (skipped_.empty() || Closing)
        return;
    StatusBar->showMessage(SkippedLine(skipped_));
    skipped_.clear();
}

void TMainForm::OpenNextStep()
{
    // One search at a time: a folder waits for the search before it to end.
    while (!SearchWorker && !Closing && !openQueue_.Empty()) {
        const OpenQueue::Step step = openQueue_.TakeNext();
        if (step.isFolder) {
            if (SearchFolder(step.paths.front()))
                return;
            continue;
        }
        FoundThisStep = 0;
        AddChosenFiles(step.paths);
        ReportGathered();
        RefreshListInfo();
    }
    if (!SearchWorker && openQueue_.Empty())
        ShowSkipped();
}

void TMainForm::ShowSearchedFolder(const std::string& dir)
{
    toolkit::ShowPathInStatusBar(StatusBar, dir);
}

void TMainForm::AddFoundFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        AddFile(path);
    FoundLabel->setText(QString::number(EntryCount()));
}

void TMainForm::SearchFinished(int found, int postScriptLeft)
{
    UnlockAfterSearch();
    StatusBar->clearMessage();
    // A folder search takes EPS files only; PostScript files named or dropped are taken.
    if (postScriptLeft > 0)
        StatusBar->showMessage(toolkit::ToQt(search::PostScriptNotTakenText(postScriptLeft, "drop", " on the list")));
    FoundThisStep = found;
    // A search stopped because the program is ending has nothing left to report to.
    if (chkFound->isChecked() && !Closing) {
        if (FoundThisStep > 0)
            toolkit::MessageDlg(toolkit::MsgKind::Information,
                                "Number of files found at this step: " + std::to_string(FoundThisStep));
        else
            toolkit::MessageDlg(toolkit::MsgKind::Information, "No eps files found!");
    }
    CnvButton->setFocus();
    RefreshListInfo();
    SearchEnded();
}

void TMainForm::SearchEnded()
{
    SearchWorker = nullptr;
    // After the worker's end step has returned, so that the next search starts from a quiet window.
    if (!openQueue_.Empty() || !skipped_.empty())
        QMetaObject::invokeMethod(this, [this] { OpenNextStep(); }, Qt::QueuedConnection);
}

void TMainForm::Icludesubdirectories1Click()
{
    IncludeSubdirs = Icludesubdirectories1->isChecked();
}

void TMainForm::SearchButtonClick()
{
    if (SearchWorker)
        SearchWorker->Terminate();
    RefreshListInfo();
}

void TMainForm::New1Click()
{
    ConfigForm->SetMode(TConfigForm::Mode::New);
    ConfigForm->ShowModal();
}

void TMainForm::Open1Click()
{
    ConfigForm->SetMode(TConfigForm::Mode::Open);
    ConfigForm->ShowModal();
}

void TMainForm::View1Click()
{
    ConfigForm->SetMode(TConfigForm::Mode::View);
    ConfigForm->ShowModal();
}

void TMainForm::Help2Click()
{
    toolkit::MessageDlg(toolkit::MsgKind::Information, "Sorry, no help available at the moment!");
}

void TMainForm::About1Click()
{
    if (AboutBox)
        AboutBox->ShowModal();
}

void TMainForm::SetLockableEnabled(bool enabled)
{
    CnvButton->setEnabled(enabled);
    SearchButton->setVisible(!enabled);
    for (QCheckBox* box : {chkBeep, chkExit, chkFound, chkConfirm})
        box->setEnabled(enabled);
    // A disabled menu still lets its items' shortcuts through, so the items go off as well.
    for (QMenu* menu : {Select1, List1, Configuration1, Help1}) {
        menu->menuAction()->setEnabled(enabled);
        for (QAction* action : menu->actions())
            action->setEnabled(enabled);
    }
    Exit1->setEnabled(enabled);
}

void TMainForm::LockForSearch()
{
    toolkit::SetScreenCursor(toolkit::Cursor::AppStart);
    SetLockableEnabled(false);
}

void TMainForm::UnlockAfterSearch()
{
    SetLockableEnabled(true);
    toolkit::SetScreenCursor(toolkit::Cursor::Default);
}
