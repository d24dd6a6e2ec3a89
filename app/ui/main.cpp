// SPDX-License-Identifier: GPL-3.0-or-later
// The main window built: its controls, menus and layout, and its window events. Its commands are
// in MainCommands.cpp.
#include "app/ui/main.h"

#include "app/EpsList.h"
#include "app/ProgramIcon.h"
#include "config/ConfigPlace.h"
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "config/ui/Configuration.h"
#include "convert/ui/Convert.h"
#include "ghostscript/GsProcess.h"
#include "platform/Files.h"
#include "platform/SavedFiles.h"
#include "platform/SystemNames.h"
#include "preview/ui/Preview.h"
#include "search/FigureNames.h"
#include "search/SearchThread.h"
#include "search/ui/FindIt.h"
#include "toolkit/Desktop.h"
#include "toolkit/Form.h"
#include "toolkit/Text.h"
#include "toolkit/Thread.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <iostream>

TMainForm* MainForm = nullptr;

namespace {

const int kMargin = 8;

QCheckBox* MakeCheckBox(const char* caption, QWidget* parent, int x, int y, int w, int h, bool ticked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(x, y, w, h);
    box->setChecked(ticked);
    toolkit::FitCaption(box);
    return box;
}

QGroupBox* MakeGroupBox(const char* caption, QWidget* parent, int x, int y, int w, int h)
{
    auto* box = new QGroupBox(caption, parent);
    box->setGeometry(x, y, w, h);
    // The caption sits on the frame's top line, so the boxes inside keep their designed places.
    box->setStyleSheet("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                       " left: 6px; padding: 0px 1px; }");
    return box;
}

QPushButton* MakeButton(const char* caption, QWidget* parent, int x, int y, int w, int h)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    return button;
}

// A group box grows with a check box whose caption needed more room than designed.
void EncloseChildren(QGroupBox* box)
{
    int right = box->width();
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, child->geometry().right() + 1 + kMargin);
    box->resize(right, box->height());
}

bool IsFigureFile(const std::string& path)
{
    return HasFigureName(path) && platform::FileExists(path);
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , SkippedReport(&std::cerr)
    , files_(new EpsList(this))
{
    setWindowTitle(QString("VELLORA for %1 v3.0").arg(platform::kSystemName));
    setWindowIcon(ProgramIcon());
    CreateControls();
    CreateMenus();
    SetTabOrder();
    BindOptionBoxes();
    setAcceptDrops(true);

    OpenDialog.Options.kind = toolkit::FileDialogKind::Open;
    OpenDialog.Options.filter = "EPS FILES (*.eps)|*.eps";
    OpenDialog.Options.multiSelect = true;
    OpenDialog.Options.fileMustExist = true;
    OpenDialog.Options.pathMustExist = true;

    FormCreate();
    move(61, 23);
    resize(410, 394);
    // The client area takes its real size now, not at the first show, so that whatever is laid
    // out or shown in it before then (a search's folder in the status bar) has its real room.
    layout()->activate();
    FormResize();
}

void TMainForm::FormCreate()
{
    FileCount = 0;
    IncludeSubdirs = true;
    FirstShow = true;
    // Once per run; the window shows only after the probe has returned.
    Settings.GsOnPath = ProbeGsOnPath();
    Settings.ConfigPath = StartConfigPath(Settings.AppDir);
    setMinimumSize(MinimumWidth(), 350);
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}

int TMainForm::MinimumWidth() const
{
    const int designed = GroupBox2->x() + GroupBox2->width() + CnvButton->width() + 40;
    // A left-hand box that grew for its caption must not slide under the right-hand column.
    int leftColumn = 0;
    for (const QGroupBox* box : {GroupBox1, GroupBox2, GroupBox3})
        leftColumn = std::max(leftColumn, box->x() + box->width());
    return std::max(designed, leftColumn + kMargin + CnvButton->width() + kMargin);
}

void TMainForm::CreateControls()
{
    client_ = new QWidget(this);
    setCentralWidget(client_);
    client_->installEventFilter(this);

    GroupBox1 = MakeGroupBox(" When done: ", client_, 8, 8, 89, 65);
    chkBeep = MakeCheckBox("Beep", GroupBox1, 24, 16, 49, 17, true);
    chkExit = MakeCheckBox("Exit", GroupBox1, 24, 40, 41, 17, false);
    GroupBox2 = MakeGroupBox(" Show: ", client_, 120, 8, 137, 65);
    chkFound = MakeCheckBox("Finding results", GroupBox2, 24, 16, 89, 17, false);
    chkConfirm = MakeCheckBox("Confirmations", GroupBox2, 24, 40, 89, 17, false);
    SearchButton = MakeButton("&Stop", client_, 288, 8, 105, 25);
    SearchButton->hide();
    CnvButton = MakeButton("Convert", client_, 288, 48, 105, 25);
    CnvButton->setDefault(true);
    GroupBox3 = MakeGroupBox(" File's attributes: ", client_, 8, 80, 249, 41);
    chkAttributes = MakeCheckBox("Preserve attributes of a EPS in the PDF file.", GroupBox3, 16, 16, 225, 17, true);
    GroupBox4 = MakeGroupBox(" Files found: ", client_, 288, 80, 105, 41);
    FoundLabel = new QLabel("0", GroupBox4);
    FoundLabel->setGeometry(10, 20, 105 - 10 - 4, 15);
    for (QGroupBox* box : {GroupBox1, GroupBox2, GroupBox3})
        EncloseChildren(box);

    Edit3 = new QLineEdit(client_);
    Edit3->setGeometry(8, 136, 385, 21);
    Edit3->setReadOnly(true);
    QPalette menuColour = Edit3->palette();
    menuColour.setColor(QPalette::Base, menuColour.color(QPalette::Button));
    Edit3->setPalette(menuColour);
    Edit3->installEventFilter(this);

    CheckListBox1 = new QListView(client_);
    CheckListBox1->setGeometry(8, 168, 385, 145);
    CheckListBox1->setModel(files_);
    CheckListBox1->setUniformItemSizes(true);
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    CheckListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CheckListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    CheckListBox1->installEventFilter(this);
    connect(CheckListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ListBox1Click();
        PreviewFollowsSelection();
    });
    connect(CheckListBox1, &QAbstractItemView::doubleClicked, this, [this] { ShowPreview(); });
    connect(CheckListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(CheckListBox1->viewport()->mapToGlobal(at)); });

    StatusBar = new QStatusBar(client_);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(8, 324, 362, 19);

    connect(CnvButton, &QPushButton::clicked, this, [this] { ConvertAll(); });
    connect(SearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
}

void TMainForm::CreateMenus()
{
    auto item = [this](QMenu* menu, const char* caption, QKeySequence key, void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    Select1 = menuBar()->addMenu("&Select");
    Files1 = item(Select1, "&Files", QKeySequence("Ctrl+F"), &TMainForm::Files1Click);
    Select1->addSeparator();
    Directories1 = item(Select1, "&Directory", QKeySequence("Ctrl+D"), &TMainForm::Directories1Click);
    Icludesubdirectories1 = item(Select1, "Include sub-dirs", QKeySequence(), &TMainForm::Icludesubdirectories1Click);
    Icludesubdirectories1->setCheckable(true);
    Icludesubdirectories1->setChecked(true);

    List1 = menuBar()->addMenu("&List");
    Convert1 = item(List1, "&Convert", QKeySequence("Ctrl+C"), &TMainForm::ConvertAll);
    List1->addSeparator();
    Removefile2 = item(List1, "Remove file", QKeySequence(Qt::Key_Delete), &TMainForm::RemoveSelectedFile);
    Removecheckedfiles2 = item(List1, "Remove checked files", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                               &TMainForm::RemoveCheckedFiles);
    Clear1 = item(List1, "Clear", QKeySequence(), &TMainForm::ClearFileList);

    Configuration1 = menuBar()->addMenu("&Configuration");
    New1 = item(Configuration1, "&New", QKeySequence("Ctrl+N"), &TMainForm::New1Click);
    Open1 = item(Configuration1, "&Open", QKeySequence("Ctrl+O"), &TMainForm::Open1Click);
    Configuration1->addSeparator();
    View1 = item(Configuration1, "&View", QKeySequence("Ctrl+V"), &TMainForm::View1Click);

    Help1 = menuBar()->addMenu("&Help");
    Help2 = item(Help1, "&Help", QKeySequence(), &TMainForm::Help2Click);
    About1 = item(Help1, "&About", QKeySequence(), &TMainForm::About1Click);

    Exit1 = menuBar()->addAction("&Exit");
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });

    PopupMenu1 = new QMenu(this);
    Removefile1 = item(PopupMenu1, "Remove file", QKeySequence(), &TMainForm::RemoveSelectedFile);
    Removecheckedfiles1 = item(PopupMenu1, "Remove checked files", QKeySequence(), &TMainForm::RemoveCheckedFiles);
    PopupMenu1->addSeparator();
    Clearlist1 = item(PopupMenu1, "Clear list", QKeySequence(), &TMainForm::ClearFileList);
}

void TMainForm::SetTabOrder()
{
    const QWidget* order[] = {CnvButton, CheckListBox1, Edit3, SearchButton, chkBeep, chkExit,
                              chkFound, chkConfirm, chkAttributes};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    for (QGroupBox* box : {GroupBox1, GroupBox2, GroupBox3, GroupBox4})
        box->setFocusPolicy(Qt::NoFocus);
    FoundLabel->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::BindOptionBoxes()
{
    auto bind = [this](QCheckBox* box, bool SettingsRecord::*flag) {
        connect(box, &QCheckBox::toggled, this, [flag](bool ticked) { Settings.*flag = ticked; });
    };
    bind(chkBeep, &SettingsRecord::BeepWhenDone);
    bind(chkExit, &SettingsRecord::ExitWhenDone);
    bind(chkFound, &SettingsRecord::ShowFindingResults);
    bind(chkConfirm, &SettingsRecord::AskConfirmations);
    bind(chkAttributes, &SettingsRecord::PreserveAttributes);
}

// ---- Window events ----------------------------------------------------------------------------

void TMainForm::FormResize()
{
    const int w = client_->width();
    const int h = client_->height();
    StatusBar->setGeometry(0, h - StatusBar->height(), w, StatusBar->height());
    for (QWidget* control : {static_cast<QWidget*>(CnvButton), static_cast<QWidget*>(SearchButton),
                             static_cast<QWidget*>(GroupBox4)})
        control->move(w - control->width() - kMargin, control->y());
    Edit3->resize(w - Edit3->x() - kMargin, Edit3->height());
    CheckListBox1->resize(w - CheckListBox1->x() - kMargin, CheckListBox1->height());
    CheckListBox1->resize(CheckListBox1->width(), StatusBar->y() - CheckListBox1->y() - kMargin);
}

void TMainForm::FormShow()
{
    if (!FirstShow)
        return;
    // One layout pass with the window's real size before the user works in it. Growing first
    // keeps a window at its minimum width from ending one pixel wider.
    const QSize shown = size();
    resize(shown.width() + 1, shown.height());
    resize(shown);
    FormResize();
    LoadStartConfiguration();
    chkBeep->setChecked(Settings.BeepWhenDone);
    chkExit->setChecked(Settings.ExitWhenDone);
    chkFound->setChecked(Settings.ShowFindingResults);
    chkConfirm->setChecked(Settings.AskConfirmations);
    FirstShow = false;
    OpenPaths(StartPaths, true);
}

void TMainForm::LoadStartConfiguration()
{
    // The configuration dialog shows the loaded values itself, at every show.
    const std::string& path = Settings.ConfigPath;
    // Another user's file would choose the program that runs: it is not even looked at.
    const bool untrusted = !platform::UnderOwnControl(path);
    if (!untrusted && platform::FileExists(path)) {
        std::vector<std::string> refused;
        if (const std::optional<StoredSettings> loaded = LoadConfig(path, &refused)) {
            Settings.Take(*loaded);
            if (!refused.empty())
                toolkit::MessageDlg(toolkit::MsgKind::Error, RefusedConfigValuesText(path, refused));
            return;
        }
    }
    // No usable configuration: the user makes one before working, told why when another user
    // controls the place.
    ConfigForm->SetMode(TConfigForm::Mode::New);
    if (untrusted)
        ConfigForm->UntrustedConfig = path;
    ConfigForm->ShowModal();
}

bool TMainForm::FormClose()
{
    if (Settings.AskConfirmations && !Settings.ExitWhenDone)
        return toolkit::Confirm("Exit vellora?");
    return true;
}

void TMainForm::EndWorkers()
{
    // Every worker is asked to stop and then waited for, its calls into the windows served
    // meanwhile, so that none of them outlives the windows it works on.
    if (SearchWorker)
        SearchWorker->Terminate();
    if (FindItForm && FindItForm->Running)
        FindItForm->StopButtonClick();
    // A run is cancelled like the Cancel button does: the current file is finished properly.
    if (CnvForm && CnvForm->Running)
        CnvForm->CancelRun();
    if (preview_)
        preview_->StopDrawing();
    toolkit::Thread::WaitForAll();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Right after the window is on the screen, so that a dialog the first show opens has the
    // window behind it and the window counts as open while the dialog is.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    Closing = true;
    openQueue_.Clear();
    EndWorkers();
    event->accept();
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (CnvButton->isEnabled() && CnvButton->isVisible())
            CnvButton->click();
        else if (SearchButton->isEnabled() && SearchButton->isVisible())
            SearchButton->click();
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        if (SearchButton->isEnabled() && SearchButton->isVisible())
            SearchButton->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TMainForm::IsMenuShortcut(const QKeyEvent* key) const
{
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* action : {Files1, Directories1, Convert1, Removefile2, Removecheckedfiles2, New1, Open1, View1}) {
        if (action->shortcut() == pressed)
            return true;
    }
    return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize) {
        FormResize();
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride && IsMenuShortcut(static_cast<QKeyEvent*>(event))) {
        // The edit field and the list would keep Ctrl+C, Ctrl+V and Del for themselves; the
        // menu's commands come first in this window.
        event->ignore();
        return true;
    }
    if (watched == CheckListBox1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        ShowPreview();
        return true;
    }
    if (watched == CheckListBox1 && event->type() == QEvent::KeyPress &&
        !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
        // The list handles the key first (a space toggles the check mark), then the count and the
        // path field follow.
        QMetaObject::invokeMethod(this, [this] { ListBox1KeyPress(); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Dropping files from a file manager --------------------------------------------------------

namespace {

// The local files and folders dropped; a web address is no path and is passed over.
std::vector<std::string> DroppedPaths(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.push_back(toolkit::NativePathFromQt(url.toLocalFile()));
    }
    return paths;
}

// What the list can take: figures, and folders to search.
bool AnyForTheList(const std::vector<std::string>& paths)
{
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return IsFigureFile(path) || platform::DirectoryExists(path); });
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Files come in only while the Select menu could bring them: not during a search.
    if (!SearchWorker && Files1->isEnabled() && AnyForTheList(DroppedPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = DroppedPaths(event->mimeData());
    if (SearchWorker || !Files1->isEnabled() || !AnyForTheList(paths)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drag ends before any message of the add step is shown.
    QMetaObject::invokeMethod(this, [this, paths] { OpenPaths(paths, false); }, Qt::QueuedConnection);
}
