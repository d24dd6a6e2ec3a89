// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ui/FindIt.h"
#include "platform/Drives.h"
#include "platform/SystemNames.h"
#include "search/GSThread.h"
#include "toolkit/Desktop.h"
#include "toolkit/Dialogs.h"
#include "toolkit/PathDisplay.h"
#include "toolkit/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>

TFindItForm* FindItForm = nullptr;

namespace {

constexpr int kDriveItemHeight = 13;

}  // namespace

TFindItForm::TFindItForm(QWidget* parent)
    : Form(parent), ListFixedDrives(platform::FixedDrives)
{
    setWindowTitle("Searching for GhostScript");
    resize(489, 146);

    Label1 = new QLabel("Hard disk drives:", this);
    Label1->move(8, 8);
    DriveListBox = new QListWidget(this);
    DriveListBox->setGeometry(8, 24, 473, 17);
    DriveListBox->setFlow(QListView::LeftToRight);
    DriveListBox->setWrapping(false);
    DriveListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DriveListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DriveListBox->setEnabled(false);
    DriveListBox->setFocusPolicy(Qt::NoFocus);
    Label2 = new QLabel("Directory:", this);
    Label2->move(8, 56);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 72, 473, 21);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    QPalette menuColoured = Edit1->palette();
    menuColoured.setColor(QPalette::Base, menuColoured.color(QPalette::Window));
    Edit1->setPalette(menuColoured);
    StopButton = new QPushButton("&Stop", this);
    StopButton->setGeometry(408, 112, 75, 25);
    for (QLabel* label : {Label1, Label2})
        toolkit::FitCaption(label);
    SetDefaultButton(StopButton);
    SetCancelButton(StopButton);
    connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
}

void TFindItForm::StopButtonClick()
{
    if (Running)
        Searcher->Terminate();
}

void TFindItForm::ShowDrive(int index)
{
    // A drive is ticked when the next one begins; the last one searched stays unticked.
    DriveListBox->setCurrentRow(index);
    if (index > 0)
        DriveListBox->item(index - 1)->setCheckState(Qt::Checked);
}

void TFindItForm::ShowFolder(const std::string& dir)
{
    toolkit::ShowPathInField(Edit1, dir);
}

void TFindItForm::GsFoundAt(const std::string& path)
{
    GsFound = true;
    GsPath = path;
}

void TFindItForm::LocatorFinished()
{
    Edit1->clear();
    // The search is over before the close handling runs, which hands its result over.
    Running = false;
    Searcher = nullptr;
    close();
}

void TFindItForm::FormShow()
{
    setFixedSize(StopButton->x() + StopButton->width() + 8, StopButton->y() + StopButton->height() + 8);
    if (Running) {
        // The earlier search is still going: it only gets the stop request, and its end closes us.
        Searcher->Terminate();
        return;
    }
    FillDriveList();
    GsPath.clear();
    toolkit::SetScreenCursor(toolkit::Cursor::AppStart);
    StartSearch();
}

bool TFindItForm::FormClose()
{
    if (Running) {
        // Closed by its frame: the search stops as with Stop, and its end closes the dialog, so
        // the result is handed over once and nothing changes behind a closed dialog.
        Searcher->Terminate();
        return false;
    }
    // What was found is for the dialog that asked; only the failure is told here.
    if (!GsFound)
        toolkit::MessageDlg(toolkit::MsgKind::Information, platform::kGsNotFoundText);
    return true;
}

void TFindItForm::FillDriveList()
{
    DriveListBox->clear();
    const std::vector<std::string> drives = ListFixedDrives ? ListFixedDrives() : std::vector<std::string>();
    // All drives side by side in one row, each in a column of its own, within the list's inner
    // area: a row wider than that would scroll the first drives out of sight.
    const int inner = DriveListBox->contentsRect().width();
    const int columnWidth = drives.empty() ? inner : inner / static_cast<int>(drives.size());
    for (const std::string& root : drives) {
        auto* item = new QListWidgetItem(toolkit::PathToQt(platform::DriveCaption(root)), DriveListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(columnWidth, kDriveItemHeight));
        item->setData(Qt::UserRole, QByteArray(root.data(), static_cast<qsizetype>(root.size())));
    }
    DriveListBox->setCurrentRow(0);
}

void TFindItForm::StartSearch()
{
    std::vector<std::string> drives;
    for (int i = 0; i < DriveListBox->count(); ++i) {
        const QByteArray root = DriveListBox->item(i)->data(Qt::UserRole).toByteArray();
        drives.emplace_back(root.constData(), static_cast<size_t>(root.size()));
    }
    Searcher = new TGSThread(this, std::move(drives));
    GsFound = false;
    Running = true;
    Searcher->Start();
}
