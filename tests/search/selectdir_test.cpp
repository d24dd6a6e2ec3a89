// SPDX-License-Identifier: GPL-3.0-or-later
// The directory picker, offscreen with real folders: the tree it shows, what opens a directory,
// each drive remembering its directory, and what OK hands over.
#include "search/ui/selectdir.h"
#include "platform/Attributes.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

using testutil::TempDir;

namespace {

std::vector<std::string> Captions(const QListWidget* list)
{
    std::vector<std::string> captions;
    for (int i = 0; i < list->count(); ++i)
        captions.push_back(list->item(i)->text().toStdString());
    return captions;
}

QListWidgetItem* ItemNamed(QListWidget* list, const char* caption)
{
    const auto found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

void DoubleClick(QListWidget* list, const char* caption)
{
    QListWidgetItem* item = ItemNamed(list, caption);
    ASSERT_NE(nullptr, item) << caption;
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

struct Drives {
    TempDir temp;
    std::string a, b;
    Drives()
    {
        a = temp.MakeDir("A");
        b = temp.MakeDir("B");
        for (const char* d : {"A/beta", "A/Alpha", "A/.hidden", "A/sys", "A/gamma/inner", "A/gamma/Outer", "B/b1"})
            temp.MakeDir(d);
        platform::SetFileAttributes(testutil::PathIn(a, "sys"), platform::faDirectory | platform::faSysFile);
    }
};

}  // namespace

TEST(DirForm, ShowsTheTreeDownToTheCurrentDirectoryAndItsVisibleSubdirectories)
{
    Drives drives;
    TDirForm form;
    form.SetDrives({drives.a, drives.b});
    form.show();
    EXPECT_EQ(drives.a, form.CurrentDirectory());
    EXPECT_EQ((std::vector<std::string>{drives.a, "Alpha", "beta", "gamma"}), Captions(form.DirectoryListBox1));

    DoubleClick(form.DirectoryListBox1, "gamma");
    EXPECT_EQ(testutil::PathIn(drives.a, "gamma"), form.CurrentDirectory());
    EXPECT_EQ((std::vector<std::string>{drives.a, "gamma", "inner", "Outer"}), Captions(form.DirectoryListBox1));

    // Highlighting is not opening; Enter opens and leaves the dialog up.
    form.DirectoryListBox1->setFocus();
    form.DirectoryListBox1->setCurrentItem(ItemNamed(form.DirectoryListBox1, "inner"));
    EXPECT_EQ(testutil::PathIn(drives.a, "gamma"), form.CurrentDirectory());
    QTest::keyClick(form.DirectoryListBox1, Qt::Key_Return);
    EXPECT_EQ(testutil::PathIn(drives.a, "gamma/inner"), form.CurrentDirectory());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ((std::vector<std::string>{drives.a, "gamma", "inner"}), Captions(form.DirectoryListBox1));

    // Going up: the root item opens the drive's root.
    DoubleClick(form.DirectoryListBox1, drives.a.c_str());
    EXPECT_EQ(drives.a, form.CurrentDirectory());
    form.close();
}

TEST(DirForm, EachDriveKeepsItsDirectoryInThisRun)
{
    Drives drives;
    TDirForm form;
    form.SetDrives({drives.a, drives.b});
    form.show();
    DoubleClick(form.DirectoryListBox1, "gamma");

    form.DriveComboBox1->setCurrentIndex(1);
    EXPECT_EQ(drives.b, form.CurrentDirectory());
    EXPECT_EQ((std::vector<std::string>{drives.b, "b1"}), Captions(form.DirectoryListBox1));
    DoubleClick(form.DirectoryListBox1, "b1");

    form.DriveComboBox1->setCurrentIndex(0);
    EXPECT_EQ(testutil::PathIn(drives.a, "gamma"), form.CurrentDirectory());
    form.DriveComboBox1->setCurrentIndex(1);
    EXPECT_EQ(testutil::PathIn(drives.b, "b1"), form.CurrentDirectory());
    form.close();
}

TEST(DirForm, OkHandsOverTheOpenedDirectoryCancelAndEscDoNot)
{
    Drives drives;
    TDirForm form;
    form.SetDrives({drives.a});
    form.OpenDirectory(testutil::PathIn(drives.a, "beta/"));
    struct Case {
        const char* what;
        std::function<void()> press;
        int result;
    } cases[] = {
        {"OK", [&] { form.Button1->click(); }, QDialog::Accepted},
        {"Enter on OK", [&] { QTest::keyClick(form.Button1, Qt::Key_Return); }, QDialog::Accepted},
        {"Cancel", [&] { form.Button2->click(); }, QDialog::Rejected},
        {"Esc", [&] { QTest::keyClick(&form, Qt::Key_Escape); }, QDialog::Rejected},
        {"the frame", [&] { form.close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTimer::singleShot(0, &form, [&] { c.press(); });
        EXPECT_EQ(c.result, form.ShowModal());
        EXPECT_EQ(QSize(259, 217), form.size());
        EXPECT_EQ(testutil::PathIn(drives.a, "beta"), form.CurrentDirectory());
    }
}

TEST(DirForm, StartsAtTheProcesssDirectoryAndARootKeepsItsDelimiter)
{
    Drives drives;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(testutil::FsPath(testutil::PathIn(drives.a, "gamma")));
    TDirForm form;
    std::filesystem::current_path(before);
    EXPECT_EQ(testutil::PathIn(drives.a, "gamma"), form.CurrentDirectory());
    ASSERT_GT(form.DriveComboBox1->count(), 0);

#ifndef _WIN32
    const std::string root = "/", folder = "tmp";
#else
    const std::string root = "C:\\", folder = "windows";
#endif
    form.SetDrives({root});
    form.OpenDirectory(root);
    EXPECT_EQ(root, form.CurrentDirectory());
    EXPECT_EQ(root, Captions(form.DirectoryListBox1).front());
    DoubleClick(form.DirectoryListBox1, folder.c_str());
    EXPECT_EQ(root + folder, form.CurrentDirectory());
    DoubleClick(form.DirectoryListBox1, root.c_str());
    EXPECT_EQ(root, form.CurrentDirectory()) << "the root item opens the root";
#ifdef _WIN32
    form.OpenDirectory("C:");
    EXPECT_EQ(root, form.CurrentDirectory()) << "a drive is its root";
#endif

    // A directory that vanished gives way to the one above it.
    form.OpenDirectory(testutil::PathIn(drives.a, "gone/away"));
    EXPECT_EQ(drives.a, form.CurrentDirectory());
}
