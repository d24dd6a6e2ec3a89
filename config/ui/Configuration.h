// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog: edits a draft of the Ghostscript parameters and executable, which
// become the settings when it is accepted; loads and saves configuration files, and starts the
// search for the executable.
#pragma once

#include "config/Settings.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"

#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

class TConfigForm : public toolkit::Form {
public:
    explicit TConfigForm(QWidget* parent = nullptr);

    // What the next show is for. Only View is looked at later (on close).
    enum class Mode { None, New, Open, View };
    void SetMode(Mode mode);
    Mode CurrentMode() const { return mode_; }
    // Set before a show: the show begins by saying that this configuration file is neither read
    // nor written, since another user controls it or the way to it.
    std::string UntrustedConfig;

    // The client area: the dialog below its menu bar.
    QWidget* Client;
    QMenuBar* MainMenu1;
    QMenu* mConfiguration;
    QAction* mOpen;
    QAction* mSave;
    QAction* mSaveAs;
    QMenu* mGhostScript;
    QAction* mBrowse;
    QAction* mFindIt;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* ButtonDefault;
    QLabel* Label4;
    QLabel* Label3;
    QLabel* Label5;
    QLineEdit* Edit2;
    QPushButton* ButtonBrowse;
    QPushButton* ButtonFindIt;
    QPushButton* ButtonAccept;
    QPushButton* ButtonClose;
    // Beside the buttons while the file the next start reads is missing: saving it stops this
    // dialog from opening at every start.
    QLabel* SaveHint;

    toolkit::FileDialog OpenDialogConfig;
    toolkit::FileDialog SaveDialogConfig;
    toolkit::FileDialog OpenDialogExe;

    // Event handlers.
    void ButtonAcceptClick();
    void ButtonCloseClick();
    void ButtonDefaultClick();
    void ButtonBrowseClick() { BrowseExecutable(); }
    void ButtonFindItClick() { FindExecutable(); }
    void mBrowseClick() { BrowseExecutable(); }
    void mFindItClick() { FindExecutable(); }
    void mOpenClick() { OpenConfigFile(); }
    void mSaveClick() { SaveConfigFile(); }
    void mSaveAsClick() { SaveConfigFileAs(); }

protected:
    void FormShow() override;
    void FormResize() override;
    bool FormClose() override;

private:
    void CreateMenu();
    void SetUpFileDialogs();
    void CreateControls();
    void ConnectHandlers();
    void SetTabOrder();
    // Caption, menus, buttons, edits and default button of one mode.
    void ApplyMode(const char* caption, bool editing, bool canOpenAndSave);
    int MinimumWidth() const;
    void SetClientHeight(int height);
    int ContentHeight() const;
    void ApplyMinimumHeight();
    void PlaceClientArea();

    // The checks of an Accept, each with its Abort or Retry box; false keeps the dialog open.
    bool CheckAccepted();
    bool CheckExecutable(const std::string& path);
    bool LoadIntoEdits(const std::string& path);
    // Of the ways a save can fail, only a refused link is reported: the user must mend it.
    bool StoreFromEdits(const std::string& path);
    void OpenConfigFile();
    void SaveConfigFile();
    void SaveConfigFileAs();
    // proposed: the file the dialog offers; empty for the one in use's folder and the last name.
    void SaveConfigFileWithPrompt(bool overwritePrompt, const std::string& proposed);
    void BrowseExecutable();
    void FindExecutable();
    void OfferGsOnSearchPath();
    // The file the next start reads, while it is missing and may be saved; empty otherwise.
    std::string MissingStartConfig() const;
    void ShowSaveHint();
    void PlaceSaveHint();

    // The draft with what the edits hold now.
    StoredSettings DraftFromEdits() const;
    std::string EditParameters() const;
    std::string EditExecutable() const;

    Mode mode_ = Mode::None;
    // What the dialog edits, taken from the settings at its show; the engine is not shown, but
    // an opened file sets it.
    StoredSettings draft_;
    bool Accepted = false;
};

extern TConfigForm* ConfigForm;
