// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the list of EPS files to convert, the commands that fill, convert and prune
// it, and the option check boxes that mirror the settings.
#pragma once

#include "app/OpenQueue.h"
#include "convert/RunRecord.h"
#include "ghostscript/ConversionSettings.h"
#include "search/SearchView.h"
#include "toolkit/Dialogs.h"

#include <QMainWindow>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStatusBar;
class EpsList;
class PreviewWindow;
class TSearchThread;

class TMainForm : public QMainWindow, public SearchView {
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void AddFile(const std::string& path);   // O(1) duplicate check; no recount
    void RefreshListInfo();
    int EntryCount() const;                  // entries now in CheckListBox1

    void Files1Click();
    void RemoveSelectedFile();
    void RemoveCheckedFiles();   // asks first when confirmations are on
    void RemoveCheckedFiles(bool confirm);
    void ClearFileList();
    void ConvertAll();
    void FinishConvert();   // after a run: the files it is done with leave the list
    // The Preview's "Convert with the drawing's box": the one figure converted onto its drawing's
    // box; afterwards it leaves the list when done, and the rest of the list stays as it was.
    void ConvertWithDrawingsBox(const std::string& path);
    // The entries the run is done with leave the list; without a run, those with a PDF. Those
    // that stay say what the run said of them (their tooltips).
    void DropConvertedFiles(const RunRecord& run = RunRecord());
    void Directories1Click();
    // Searches dir as the Directory command does once its folder is chosen. False when the
    // confirmation was answered No.
    bool SearchFolder(const std::string& dir);
    // The .eps files among paths are added as Select > Files adds them, each folder is searched
    // in turn; skipped paths are shown in the status bar once the paths are opened, and noted on
    // SkippedReport too when report is set.
    void OpenPaths(const std::vector<std::string>& paths, bool report);
    bool OpeningPending() const { return !openQueue_.Empty(); }
    // The search's end step has run: the next folder waiting to be opened may go.
    void SearchEnded();
    void Icludesubdirectories1Click();
    void SearchButtonClick();
    void New1Click();
    void Open1Click();
    void View1Click();
    void Help2Click();
    void About1Click();
    void Exit1Click() { close(); }

    // Locks what a running search must not be disturbed by, and gives it back at the search's end.
    void LockForSearch();
    void UnlockAfterSearch();

    // What the search reports.
    bool IncludesSubfolders() const override { return IncludeSubdirs; }
    void ShowSearchedFolder(const std::string& dir) override;
    void AddFoundFiles(const std::vector<std::string>& paths) override;
    void SearchFinished(int found, int postScriptLeft) override;

    // The list as the commands see it.
    EpsList& Files() { return *files_; }
    int SelectedIndex() const;
    void SelectIndex(int i);   // -1: no selection
    const std::string& EntryPath(int i) const;
    bool EntryChecked(int i) const;
    void SetEntryChecked(int i, bool checked);

    // The Preview window of the selected entry (double-click, F3); it follows the selection.
    void ShowPreview();
    PreviewWindow* Preview() const { return preview_; }

    int FileCount = 0;
    int FoundThisStep = 0;
    bool IncludeSubdirs = true;
    bool FirstShow = true;
    bool Closing = false;      // the window is going: workers are being stopped
    std::string SearchDir;
    TSearchThread* SearchWorker = nullptr;
    // Given on the command line: opened after the first show's configuration step.
    std::vector<std::string> StartPaths;
    std::ostream* SkippedReport;   // standard error unless a test listens

    QGroupBox* GroupBox1;
    QCheckBox* chkBeep;
    QCheckBox* chkExit;
    QGroupBox* GroupBox2;
    QCheckBox* chkFound;
    QCheckBox* chkConfirm;
    QPushButton* SearchButton;
    QPushButton* CnvButton;
    QGroupBox* GroupBox3;
    QCheckBox* chkAttributes;
    QGroupBox* GroupBox4;
    QLabel* FoundLabel;
    QLineEdit* Edit3;
    QListView* CheckListBox1;
    QStatusBar* StatusBar;

    QMenu* Select1;
    QAction* Files1;
    QAction* Directories1;
    QAction* Icludesubdirectories1;
    QMenu* List1;
    QAction* Convert1;
    QAction* Removefile2;
    QAction* Removecheckedfiles2;
    QAction* Clear1;
    QMenu* Configuration1;
    QAction* New1;
    QAction* Open1;
    QAction* View1;
    QMenu* Help1;
    QAction* Help2;
    QAction* About1;
    QAction* Exit1;
    QMenu* PopupMenu1;
    QAction* Removefile1;
    QAction* Removecheckedfiles1;
    QAction* Clearlist1;

    toolkit::FileDialog OpenDialog;

protected:
    void FormCreate();
    void FormShow();
    void FormResize();
    bool FormClose();
    void LoadStartConfiguration();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    int MinimumWidth() const;
    void CreateMenus();
    void SetTabOrder();
    void BindOptionBoxes();
    void ListBox1Click();
    void ListBox1KeyPress();
    void ReportGathered();
    void AddChosenFiles(const std::vector<std::string>& paths);
    void OpenNextStep();
    void ShowSkipped();
    void SetLockableEnabled(bool enabled);
    void EndWorkers();
    bool IsMenuShortcut(const QKeyEvent* key) const;
    void PreviewFollowsSelection();
    void ShowRunSummary();
    // Starts a run of files with run's settings; false when the check before it refused it.
    bool StartRun(std::vector<std::string> files, const std::function<void(ConversionSettings&)>& adjust = {});

    EpsList* files_;
    OpenQueue openQueue_;
    PreviewWindow* preview_ = nullptr;   // made at its first show; a window of its own
    std::vector<std::string> skipped_;   // the notes of paths skipped since the queue was last empty
    QWidget* client_;
    bool selecting_ = false;   // the selection is being changed by the program, not the user
};

extern TMainForm* MainForm;
