// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ui/Configuration.h"

#include "config/ConfigPlace.h"
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "ghostscript/GsOptions.h"
#include "ghostscript/GsProcess.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/Process.h"
#include "platform/SavedFiles.h"
#include "platform/SystemNames.h"
#include "search/ui/FindIt.h"
#include "toolkit/Text.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

TConfigForm* ConfigForm = nullptr;

namespace {

const char* const kConfigFilter = "Configuration file (*.config)|*.config";
const char* const kConfigExt = "config";
const char* const kConfigInitialFile = "*.config";

// The margin to the client area's right edge, and the gap between neighbours.
constexpr int kMargin = 8;
constexpr int kGap = 16;
// The designed place, width and minimum width of the dialog; its height is what the controls
// need, whatever frame a window manager adds.
constexpr int kDesignedLeft = 62;
constexpr int kDesignedTop = 62;
constexpr int kDesignedWidth = 564;
constexpr int kDesignedMinimumWidth = 450;

std::string ExecutableNotFoundText()
{
    // The program's name without its extension, where the system has one.
    return "GhostScript can not be found!\r\rSearch for " + platform::ChangeFileExt(platform::kGsExecutableName, "") +
           " again!";
}

std::string LinkRefusedText(const std::string& path)
{
    return "Cannot save the configuration through the link:\r\r" + path +
           "\r\rA link is followed only when the link and its file belong to the same user and no other user can "
           "write to the link's folder.";
}

std::string UntrustedText(const std::string& path)
{
    return "The configuration file is neither read nor written:\r\r" + path +
           "\r\rAnother user controls it, or a folder or link on the way to it.";
}

void ShowUntrusted(const std::string& path)
{
    toolkit::MessageDlg(toolkit::MsgKind::Error, UntrustedText(path));
}

// An error box with Abort and Retry; true when the user wants to try again.
bool AnsweredRetry(const std::string& text)
{
    return toolkit::MessageDlg(toolkit::MsgKind::Error, text, toolkit::MsgButtons::AbortRetry) ==
           toolkit::MsgResult::Retry;
}

// Shows the text from its start, as a fresh edit field does.
void SetEditText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

QLabel* MakeLabel(QWidget* parent, const std::string& text, int left, int top, int width, int height,
                  bool bold = false)
{
    auto* label = new QLabel(toolkit::ToQt(text), parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->setGeometry(left, top, width, height);
    toolkit::FitCaption(label);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* text, int left, int top, int width, int height)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setGeometry(left, top, width, height);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const std::string& text, int left, int top, int width, int height)
{
    auto* edit = new QLineEdit(parent);
    SetEditText(edit, toolkit::ToQt(text));
    edit->setGeometry(left, top, width, height);
    return edit;
}

const char* const kSaveHintText = "Saving where Save as proposes stops this dialog coming back.";

void SetLeft(QWidget* widget, int left)
{
    widget->move(left, widget->y());
}

void SetWidth(QWidget* widget, int width)
{
    widget->resize(width, widget->height());
}

}  // namespace

TConfigForm::TConfigForm(QWidget* parent)
    : Form(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Configuration");
    CreateMenu();
    CreateControls();
    ConnectHandlers();
    SetTabOrder();
    SetCancelButton(ButtonClose);
    setMinimumSize(MinimumWidth(), ContentHeight());
    setGeometry(kDesignedLeft, kDesignedTop, kDesignedWidth, ContentHeight());
    SetUpFileDialogs();
}

void TConfigForm::SetUpFileDialogs()
{
    OpenDialogConfig.Options.kind = toolkit::FileDialogKind::Open;
    OpenDialogConfig.Options.filter = kConfigFilter;
    OpenDialogConfig.Options.defaultExt = kConfigExt;
    OpenDialogConfig.Options.fileName = kConfigInitialFile;
    OpenDialogConfig.Options.pathMustExist = true;
    OpenDialogConfig.Options.fileMustExist = true;

    SaveDialogConfig.Options.kind = toolkit::FileDialogKind::Save;
    SaveDialogConfig.Options.filter = kConfigFilter;
    SaveDialogConfig.Options.defaultExt = kConfigExt;
    SaveDialogConfig.Options.fileName = kConfigInitialFile;

    // The chosen executable need not exist: it is probed when accepted.
    OpenDialogExe.Options.kind = toolkit::FileDialogKind::Open;
    OpenDialogExe.Options.filter = platform::kExecutableFilter;
    OpenDialogExe.Options.defaultExt = platform::kExecutableDefaultExt;
    OpenDialogExe.Options.fileName = platform::kGsExecutableName;
    OpenDialogExe.Options.initialDir = platform::kExecutableInitialDir;
}

void TConfigForm::CreateMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setNativeMenuBar(false);   // part of the window: the layout counts on it
    mConfiguration = MainMenu1->addMenu("Configuration");
    mOpen = mConfiguration->addAction("&Open");
    mConfiguration->addSeparator();
    mSave = mConfiguration->addAction("&Save");
    mSaveAs = mConfiguration->addAction("Save &as");
    mGhostScript = MainMenu1->addMenu("GhostScript");
    mBrowse = mGhostScript->addAction("Browse     ...");
    mFindIt = mGhostScript->addAction("Find it       >>");
}

void TConfigForm::CreateControls()
{
    Client = new QWidget(this);
    Label1 = MakeLabel(Client, "GhostScript parameters:", 8, 8, 137, 13, true);
    Label2 = MakeLabel(Client, platform::ChangeFileExt(platform::kGsExecutableName, ""), 8, 32, 45, 13);
    Edit1 = MakeEdit(Client, kDefaultGsParameters, 64, 28, 409, 21);
    ButtonDefault = MakeButton(Client, "Default", 488, 28, 55, 21);
    Label4 = MakeLabel(Client, "Input and output file names are added automatically !!!", 285, 8, 255, 13);
    Label3 = MakeLabel(Client, "GhostScript executable file:", 8, 64, 158, 13, true);
    Label5 = MakeLabel(Client, std::string("Find ") + platform::kGsExecutableName + " !!!", 440, 64, 100, 13);
    // As wide as its text, so that the text ends at the right margin like the one above it.
    SetWidth(Label5, Label5->sizeHint().width());
    for (QLabel* rightHand : {Label4, Label5})
        rightHand->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit2 = MakeEdit(Client, platform::kDefaultGsExecutable, 8, 88, 473, 21);
    ButtonBrowse = MakeButton(Client, "...", 496, 88, 17, 21);
    ButtonFindIt = MakeButton(Client, ">>", 520, 88, 25, 21);
    ButtonAccept = MakeButton(Client, "Accept", 376, 128, 81, 25);
    ButtonClose = MakeButton(Client, "Cancel", 472, 128, 75, 25);
    SaveHint = new QLabel(Client);
    SaveHint->setGeometry(8, 128, 1, 25);
    SaveHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SaveHint->hide();
}

void TConfigForm::ConnectHandlers()
{
    connect(ButtonAccept, &QPushButton::clicked, this, [this] { ButtonAcceptClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { ButtonCloseClick(); });
    connect(ButtonDefault, &QPushButton::clicked, this, [this] { ButtonDefaultClick(); });
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] { ButtonBrowseClick(); });
    connect(ButtonFindIt, &QPushButton::clicked, this, [this] { ButtonFindItClick(); });
    connect(mOpen, &QAction::triggered, this, [this] { mOpenClick(); });
    connect(mSave, &QAction::triggered, this, [this] { mSaveClick(); });
    connect(mSaveAs, &QAction::triggered, this, [this] { mSaveAsClick(); });
    connect(mBrowse, &QAction::triggered, this, [this] { mBrowseClick(); });
    connect(mFindIt, &QAction::triggered, this, [this] { mFindItClick(); });
}

void TConfigForm::SetTabOrder()
{
    QWidget* const order[] = {Edit1, ButtonDefault, Edit2, ButtonBrowse, ButtonFindIt, ButtonAccept, ButtonClose};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---- Modes ------------------------------------------------------------------------------------

void TConfigForm::SetMode(Mode mode)
{
    mode_ = mode;
    switch (mode) {
    case Mode::New: return ApplyMode("New configuration ...", true, false);
    case Mode::Open: return ApplyMode("Open configuration ...", true, true);
    case Mode::View: return ApplyMode("View configuration ...", false, false);
    case Mode::None: return;
    }
}

void TConfigForm::ApplyMode(const char* caption, bool editing, bool canOpenAndSave)
{
    setWindowTitle(QString::fromUtf8(caption));
    mConfiguration->menuAction()->setEnabled(editing);
    mOpen->setEnabled(canOpenAndSave);
    mSave->setEnabled(canOpenAndSave);
    mSaveAs->setEnabled(editing);
    mGhostScript->menuAction()->setEnabled(editing);
    mBrowse->setEnabled(editing);
    mFindIt->setEnabled(editing);
    for (QPushButton* button : {ButtonAccept, ButtonBrowse, ButtonFindIt, ButtonDefault})
        button->setEnabled(editing);
    Edit1->setReadOnly(!editing);
    Edit2->setReadOnly(!editing);
    SetDefaultButton(editing ? ButtonAccept : ButtonClose);
}

// ---- Show, layout, close ----------------------------------------------------------------------

void TConfigForm::FormShow()
{
    draft_ = Settings.Stored();
    if (mode_ == Mode::New)
        OfferGsOnSearchPath();
    SetEditText(Edit1, toolkit::ToQt(draft_.GsParameters));
    SetEditText(Edit2, toolkit::PathToQt(draft_.GsExecutable));
    Accepted = false;
    if (!UntrustedConfig.empty()) {
        // Over the dialog, once it is up.
        QMetaObject::invokeMethod(this, [path = UntrustedConfig] { ShowUntrusted(path); }, Qt::QueuedConnection);
        UntrustedConfig.clear();
    }
    ShowSaveHint();
    FormResize();   // the layout before the dialog is first seen
    SetClientHeight(ButtonClose->y() + ButtonClose->height() + kMargin);
    ApplyMinimumHeight();
}

int TConfigForm::ContentHeight() const
{
    return MainMenu1->sizeHint().height() + ButtonClose->y() + ButtonClose->height() + kMargin;
}

void TConfigForm::ApplyMinimumHeight()
{
    // The controls' need alone, known before the window is mapped. A height from the window
    // manager's frame is known only once it has framed the window, sooner or later: changing the
    // size then made the height differ between starts, and a resize in the middle of the
    // framing could send the window to the screen's corner.
    setMinimumHeight(ContentHeight());
}

int TConfigForm::MinimumWidth() const
{
    // The designed minimum, unless the captions of this font need more: the right-hand labels
    // must never cover the left-hand ones.
    const int topRow = Label1->x() + Label1->width() + kMargin + Label4->width() + kMargin;
    const int executableRow = Label3->x() + Label3->width() + kMargin + Label5->width() + kMargin;
    return std::max({kDesignedMinimumWidth, topRow, executableRow});
}

void TConfigForm::SetClientHeight(int clientHeight)
{
    resize(width(), clientHeight + MainMenu1->sizeHint().height());
    PlaceClientArea();
}

void TConfigForm::PlaceClientArea()
{
    const int menuHeight = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, width(), menuHeight);
    Client->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
}

void TConfigForm::FormResize()
{
    PlaceClientArea();
    const int w = Client->width();
    SetLeft(ButtonDefault, w - ButtonDefault->width() - kMargin);
    SetWidth(Edit1, ButtonDefault->x() - Edit1->x() - kGap);
    SetLeft(Label4, w - Label4->width() - kMargin);
    SetLeft(Label5, w - Label5->width() - kMargin);
    SetLeft(ButtonFindIt, w - ButtonFindIt->width() - kMargin);
    SetLeft(ButtonBrowse, ButtonFindIt->x() - ButtonBrowse->width() - kMargin);
    SetWidth(Edit2, ButtonBrowse->x() - Edit2->x() - kGap);
    SetLeft(ButtonClose, w - ButtonClose->width() - kMargin);
    SetLeft(ButtonAccept, ButtonClose->x() - ButtonAccept->width() - kGap);
    PlaceSaveHint();
}

std::string TConfigForm::MissingStartConfig() const
{
    const std::string path = StartConfigPath(Settings.AppDir);
    return platform::PathExists(path) || !platform::UnderOwnControl(path) ? std::string() : path;
}

void TConfigForm::ShowSaveHint()
{
    const std::string missing = mode_ == Mode::View ? std::string() : MissingStartConfig();
    SaveHint->setVisible(!missing.empty());
    SaveHint->setToolTip(missing.empty() ? QString()
                                         : "Every start reads " + toolkit::PathToQt(missing) +
                                               "; while it is missing, this dialog opens at every start.");
    PlaceSaveHint();
}

// In one line left of the buttons; cut short, with the whole text in its tip, where the dialog is
// too narrow for it.
void TConfigForm::PlaceSaveHint()
{
    const int width = std::max(0, ButtonAccept->x() - kGap - SaveHint->x());
    SaveHint->resize(width, SaveHint->height());
    const QString text = QString::fromUtf8(kSaveHintText);
    SaveHint->setText(SaveHint->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

bool TConfigForm::FormClose()
{
    const bool closing = mode_ == Mode::View || !Accepted || CheckAccepted();
    if (closing && Accepted)
        Settings.Take(DraftFromEdits());
    Accepted = false;
    return closing;
}

bool TConfigForm::CheckAccepted()
{
    const std::string refused = RefusedGsOption(EditParameters());
    if (!refused.empty()) {
        // Parameters that would open Ghostscript's safe mode are never taken: Abort closes the
        // dialog as Cancel does.
        Accepted = false;
        return !AnsweredRetry(RefusedGsOptionText(refused));
    }
    if (RefusedGsProgram(EditExecutable())) {
        Accepted = false;
        return !AnsweredRetry(RefusedGsProgramText(EditExecutable()));
    }
    return ProbeGsExecutable(EditExecutable()) || !AnsweredRetry(ExecutableNotFoundText());
}

// ---- Commands ---------------------------------------------------------------------------------

void TConfigForm::ButtonAcceptClick()
{
    Accepted = true;
    CloseWithResult(QDialog::Accepted);
}

void TConfigForm::ButtonCloseClick()
{
    Accepted = false;
    CloseWithResult(QDialog::Rejected);
}

void TConfigForm::ButtonDefaultClick()
{
    if (Settings.AskConfirmations && !toolkit::Confirm("Replace with default parameters?"))
        return;
    SetEditText(Edit1, toolkit::ToQt(kDefaultGsParameters));
}

void TConfigForm::BrowseExecutable()
{
    if (OpenDialogExe.Execute())
        SetEditText(Edit2, toolkit::PathToQt(platform::FullPathName(OpenDialogExe.FileName())));
}

void TConfigForm::FindExecutable()
{
    if (Settings.AskConfirmations && !toolkit::Confirm("Search for GhostScript?"))
        return;
    if (!FindItForm)
        return;
    FindItForm->ShowModal();
    // Into the draft, as a browse is; only an Accept makes it the setting.
    if (FindItForm->GsFound)
        SetEditText(Edit2, toolkit::PathToQt(FindItForm->GsPath));
}

// A new configuration whose executable does not start (the built-in path, on a first start)
// shows the full path of the Ghostscript on the search path instead, so that it can be saved as
// it stands.
void TConfigForm::OfferGsOnSearchPath()
{
    if (ProbeGsExecutable(draft_.GsExecutable))
        return;
    const std::string onPath = platform::ProgramOnSearchPath(platform::kGsExecutableName);
    if (!onPath.empty())
        draft_.GsExecutable = onPath;
}

void TConfigForm::OpenConfigFile()
{
    OpenDialogConfig.Options.initialDir = OpenDialogFolder(Settings.ConfigPath);
    if (!OpenDialogConfig.Execute())
        return;
    Settings.ConfigPath = platform::FullPathName(OpenDialogConfig.FileName());
    LoadIntoEdits(Settings.ConfigPath);
}

void TConfigForm::SaveConfigFile()
{
    SaveConfigFileWithPrompt(false, "");
}

void TConfigForm::SaveConfigFileAs()
{
    // While the next start would open this dialog again, Save as proposes the file it reads.
    const std::string missing = MissingStartConfig();
    SaveConfigFileWithPrompt(Settings.AskConfirmations, missing);
}

void TConfigForm::SaveConfigFileWithPrompt(bool overwritePrompt, const std::string& proposed)
{
    if (!CheckExecutable(EditExecutable()))
        return;
    SaveDialogConfig.Options.initialDir = MakeSaveDialogFolder(proposed.empty() ? Settings.ConfigPath : proposed);
    if (!proposed.empty())
        SaveDialogConfig.Options.fileName = proposed;
    SaveDialogConfig.Options.overwritePrompt = overwritePrompt;
    if (!SaveDialogConfig.Execute())
        return;
    Settings.ConfigPath = platform::FullPathName(SaveDialogConfig.FileName());
    StoreFromEdits(Settings.ConfigPath);
    ShowSaveHint();
}

bool TConfigForm::CheckExecutable(const std::string& path)
{
    const bool found = ProbeGsExecutable(path);
    if (!found)
        toolkit::MessageDlg(toolkit::MsgKind::Error, ExecutableNotFoundText());
    return found;
}

bool TConfigForm::LoadIntoEdits(const std::string& path)
{
    if (!platform::FileExists(path))
        return false;
    const ConfigLoad load = LoadConfigFrom(path);
    if (load.result == LoadResult::Untrusted)
        ShowUntrusted(path);
    if (load.result != LoadResult::Loaded)
        return false;
    draft_ = load.stored;
    SetEditText(Edit1, toolkit::ToQt(draft_.GsParameters));
    SetEditText(Edit2, toolkit::PathToQt(draft_.GsExecutable));
    if (!load.refusedKeys.empty())
        toolkit::MessageDlg(toolkit::MsgKind::Error, RefusedConfigValuesText(path, load.refusedKeys));
    return true;
}

bool TConfigForm::StoreFromEdits(const std::string& path)
{
    const SaveResult result = SaveConfigTo(path, DraftFromEdits());
    if (result == SaveResult::LinkRefused)
        toolkit::MessageDlg(toolkit::MsgKind::Error, LinkRefusedText(path));
    if (result == SaveResult::Untrusted)
        ShowUntrusted(path);
    return result == SaveResult::Saved;
}

StoredSettings TConfigForm::DraftFromEdits() const
{
    StoredSettings draft = draft_;
    draft.GsParameters = EditParameters();
    draft.GsExecutable = EditExecutable();
    return draft;
}

std::string TConfigForm::EditParameters() const
{
    return toolkit::FromQt(Edit1->text());
}

std::string TConfigForm::EditExecutable() const
{
    return toolkit::PathFromQt(Edit2->text());
}
