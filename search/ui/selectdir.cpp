// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ui/selectdir.h"
#include "platform/Attributes.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/Find.h"
#include "platform/Names.h"
#include "toolkit/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

TDirForm* DirForm = nullptr;

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kItemHeight = 16;
constexpr int kIndent = 10;

// Draws each directory of the list indented by its depth in the tree.
class TreeLevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kLevelRole).toInt());
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return {hint.width() + kIndent * index.data(kLevelRole).toInt(), kItemHeight};
    }
};

// The sub-directories of dir a directory list shows: hidden and system ones are left out.
std::vector<std::string> SubdirectoryNames(const std::string& dir)
{
    std::vector<std::string> names;
    platform::FileFind find(platform::IncludeTrailingPathDelimiter(dir) + "*", platform::faDirectory, true);
    while (const platform::FindEntry* entry = find.Next())
        names.push_back(entry->Name());
    std::sort(names.begin(), names.end(), platform::NameOrderLess);
    return names;
}

// A directory as the list shows it and hands it over: without a trailing delimiter, except a
// root's (/, C:\).
std::string DirectoryOf(const std::string& path)
{
    return platform::ExtractFileDir(platform::IncludeTrailingPathDelimiter(path));
}

bool IsWithin(const std::string& path, const std::string& root)
{
    return path == root || path.compare(0, platform::IncludeTrailingPathDelimiter(root).size(),
                                        platform::IncludeTrailingPathDelimiter(root)) == 0;
}

// The names of the directories from below root down to dir.
std::vector<std::string> NamesBelow(const std::string& root, const std::string& dir)
{
    std::vector<std::string> names;
    std::string rest = dir.size() > root.size() ? dir.substr(root.size()) : std::string();
    while (!rest.empty()) {
        const std::string name = platform::ExtractFileName(rest);
        if (!name.empty())
            names.insert(names.begin(), name);
        rest = rest.substr(0, rest.size() - name.size());
        while (!rest.empty() && platform::IsPathDelimiter(rest.back()))
            rest.pop_back();
    }
    return names;
}

void AddItem(QListWidget* list, const std::string& path, const std::string& caption, int level, QStyle::StandardPixmap icon)
{
    auto* item = new QListWidgetItem(list->style()->standardIcon(icon), toolkit::PathToQt(caption));
    item->setData(kPathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    item->setData(kLevelRole, level);
    list->addItem(item);
}

}  // namespace

TDirForm::TDirForm(QWidget* parent)
    : Form(parent)
{
    setWindowTitle("Select directory");
    resize(257, 219);

    Label1 = new QLabel("Drive:", this);
    Label1->move(8, 8);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setGeometry(8, 24, 145, 19);
    Label2 = new QLabel("Directory:", this);
    Label2->move(8, 56);
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setGeometry(8, 72, 241, 97);
    DirectoryListBox1->setItemDelegate(new TreeLevelDelegate(DirectoryListBox1));
    DirectoryListBox1->setUniformItemSizes(true);
    DirectoryListBox1->installEventFilter(this);
    Button1 = new QPushButton("&OK", this);
    Button1->setGeometry(8, 184, 97, 25);
    Button2 = new QPushButton("&Cancel", this);
    Button2->setGeometry(152, 184, 99, 25);
    for (QLabel* label : {Label1, Label2})
        toolkit::FitCaption(label);
    SetDefaultButton(Button1);
    SetCancelButton(Button2);

    connect(Button1, &QPushButton::clicked, this, [this] { CloseWithResult(QDialog::Accepted); });
    connect(Button2, &QPushButton::clicked, this, [this] { CloseWithResult(QDialog::Rejected); });
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, [this] { DriveComboBox1Change(); });
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this, [this] { OpenHighlighted(); });

    currentDir_ = platform::CurrentDirectory();
    SetDrives(platform::Drives());
}

void TDirForm::SetDrives(const std::vector<std::string>& roots)
{
    drives_ = roots;
    driveDirs_.clear();
    {
        const QSignalBlocker quiet(DriveComboBox1);
        DriveComboBox1->clear();
        for (const std::string& root : drives_)
            DriveComboBox1->addItem(toolkit::PathToQt(root), QByteArray(root.data(), static_cast<qsizetype>(root.size())));
    }
    const std::string drive = DriveOfDirectory(currentDir_);
    if (drive.empty() && !drives_.empty())
        currentDir_ = drives_.front();
    OpenDirectory(currentDir_);
}

void TDirForm::OpenDirectory(const std::string& dir)
{
    currentDir_ = DirectoryOf(platform::FullPathName(dir));
    // A directory that has gone meanwhile gives way to the nearest one above it that is still there.
    while (!platform::DirectoryExists(currentDir_) && platform::ExtractFileDir(currentDir_) != currentDir_)
        currentDir_ = platform::ExtractFileDir(currentDir_);
    const std::string drive = DriveOfDirectory(currentDir_);
    if (!drive.empty()) {
        driveDirs_[drive] = currentDir_;
        SelectDrive(drive);
    }
    FillDirectoryList();
}

void TDirForm::DriveComboBox1Change()
{
    const std::string drive = SelectedDrive();
    if (drive.empty())
        return;
    const auto remembered = driveDirs_.find(drive);
    OpenDirectory(remembered == driveDirs_.end() ? drive : remembered->second);
}

void TDirForm::FormShow()
{
    setFixedSize(Button2->x() + Button2->width() + 8, Button2->y() + Button2->height() + 8);
}

bool TDirForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DirectoryListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter opens the highlighted directory; it does not press the default button.
            OpenHighlighted();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

std::string TDirForm::DriveOfDirectory(const std::string& dir) const
{
    std::string best;
    for (const std::string& root : drives_) {
        if (IsWithin(dir, platform::ExcludeTrailingPathDelimiter(root)) && root.size() > best.size())
            best = root;
    }
    return best;
}

std::string TDirForm::SelectedDrive() const
{
    const QByteArray root = DriveComboBox1->currentData().toByteArray();
    return std::string(root.constData(), static_cast<size_t>(root.size()));
}

void TDirForm::SelectDrive(const std::string& root)
{
    const auto at = std::find(drives_.begin(), drives_.end(), root);
    if (at == drives_.end())
        return;
    const QSignalBlocker quiet(DriveComboBox1);
    DriveComboBox1->setCurrentIndex(static_cast<int>(at - drives_.begin()));
}

void TDirForm::FillDirectoryList()
{
    DirectoryListBox1->clear();
    const std::string drive = DirectoryOf(DriveOfDirectory(currentDir_));
    if (drive.empty())
        return;
    // The drive's root, each directory down to the current one, then the current one's sub-directories.
    AddItem(DirectoryListBox1, drive, drive, 0, QStyle::SP_DirOpenIcon);
    int level = 0;
    std::string path = drive;
    for (const std::string& name : NamesBelow(drive, currentDir_)) {
        path = platform::IncludeTrailingPathDelimiter(path) + name;
        AddItem(DirectoryListBox1, path, name, ++level, QStyle::SP_DirOpenIcon);
    }
    DirectoryListBox1->setCurrentRow(DirectoryListBox1->count() - 1);
    for (const std::string& name : SubdirectoryNames(currentDir_))
        AddItem(DirectoryListBox1, platform::IncludeTrailingPathDelimiter(currentDir_) + name, name, level + 1,
                QStyle::SP_DirClosedIcon);
}

void TDirForm::OpenHighlighted()
{
    const QListWidgetItem* item = DirectoryListBox1->currentItem();
    if (!item)
        return;
    const QByteArray path = item->data(kPathRole).toByteArray();
    OpenDirectory(std::string(path.constData(), static_cast<size_t>(path.size())));
}
