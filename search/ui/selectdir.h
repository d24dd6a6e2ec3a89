// SPDX-License-Identifier: GPL-3.0-or-later
// The directory picker of the Directory command: a drive, and a directory opened in its tree.
#pragma once

#include "toolkit/Form.h"

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class TDirForm : public toolkit::Form {
public:
    explicit TDirForm(QWidget* parent = nullptr);

    // The directory last opened in the list (not one merely highlighted); a root keeps its
    // delimiter, any other directory comes without one.
    std::string CurrentDirectory() const { return currentDir_; }
    // Fills the drive box with these roots, each at its root until a directory is opened on it;
    // the list follows the drive of the directory it shows, or the first drive.
    void SetDrives(const std::vector<std::string>& roots);
    // Makes dir the list's current directory (what a double click or Enter does), choosing its drive.
    void OpenDirectory(const std::string& dir);

    void DriveComboBox1Change();

    QLabel* Label1;
    QComboBox* DriveComboBox1;
    QLabel* Label2;
    QListWidget* DirectoryListBox1;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::string> drives_;
    std::map<std::string, std::string> driveDirs_;   // each drive's current directory in this run
    std::string currentDir_;

    std::string DriveOfDirectory(const std::string& dir) const;
    std::string SelectedDrive() const;
    void SelectDrive(const std::string& root);
    void FillDirectoryList();
    void OpenHighlighted();
};

extern TDirForm* DirForm;
