// SPDX-License-Identifier: GPL-3.0-or-later
// The Ghostscript locator dialog: lists the fixed drives, shows the directory being searched,
// offers Stop, and says what it found (GsFound, GsPath) once it has closed.
#pragma once

#include "search/LocatorView.h"
#include "toolkit/Form.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TGSThread;

class TFindItForm : public toolkit::Form, public LocatorView {
public:
    explicit TFindItForm(QWidget* parent = nullptr);

    bool Running = false;        // UI thread only: from the start of a search to its end step
    bool GsFound = false;        // the last search's result, read by whoever showed the dialog
    std::string GsPath;
    TGSThread* Searcher = nullptr;
    // The drives a search walks, in order: the local fixed disks (tests give their own folders).
    std::function<std::vector<std::string>()> ListFixedDrives;

    // Asks the running search to stop; nothing when none runs (its worker may be gone).
    void StopButtonClick();

    // What the search reports.
    void ShowDrive(int index) override;
    void ShowFolder(const std::string& dir) override;
    void GsFoundAt(const std::string& path) override;
    void LocatorFinished() override;

    QLabel* Label1;
    QListWidget* DriveListBox;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* StopButton;

protected:
    void FormShow() override;
    bool FormClose() override;

private:
    void FillDriveList();
    void StartSearch();
};

extern TFindItForm* FindItForm;
