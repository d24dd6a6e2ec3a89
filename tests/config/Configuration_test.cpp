// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog, offscreen, with scripted message boxes and file dialogs.
#include "config/Settings.h"
#include "config/SettingsFile.h"
#include "config/ui/Configuration.h"
#include "platform/Names.h"
#include "platform/SystemNames.h"
#include "search/ui/FindIt.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Text.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using testutil::ScriptedDialogs;
using toolkit::MsgButtons;
using toolkit::MsgKind;
using toolkit::MsgResult;

namespace {

#ifndef _WIN32
const std::string kNotFound = "GhostScript can not be found!\r\rSearch for gs again!";
#else
const std::string kNotFound = "GhostScript can not be found!\r\rSearch for gswin32c again!";
#endif
const std::string kGoodGs = testutil::RealGs();
// Where the locator finds Ghostscript below a folder.
std::string GsIn(const std::string& folder)
{
    return folder + platform::PathDelim + platform::kGsExecutableName;
}

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        Settings.GsParameters = "-show";
        Settings.GsExecutable = kGoodGs;
        Settings.ConfigPath = dir_ / "vellora.config";
        Settings.AppDir = platform::IncludeTrailingPathDelimiter(dir_.Path());   // the next start reads ConfigPath
        Settings.AskConfirmations = false;
        ConfigForm = &form_;
    }
    void TearDown() override
    {
        ConfigForm = nullptr;
        FindItForm = nullptr;
        Settings = saved_;
    }

    // Shows the dialog modally and runs steps inside its show; the dialog must be closed by then.
    void RunModal(const std::function<void()>& steps)
    {
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            form_.hide();
        });
        watchdog.start(10000);
        QTimer::singleShot(0, &form_, steps);
        form_.ShowModal();
        EXPECT_FALSE(timedOut) << "the dialog did not close";
        EXPECT_FALSE(form_.isVisible());
    }

    // Accepts the edits twice, answering the refusal first Retry, then Abort, which takes nothing.
    void AcceptRefusedThenAbort(const QString& parameters, const QString& executable, const std::string& message)
    {
        ScriptedDialogs script;
        script.ExpectMessage(MsgKind::Error, message, MsgResult::Retry)
            .ExpectMessage(MsgKind::Error, message, MsgResult::Abort);
        form_.SetMode(TConfigForm::Mode::Open);
        RunModal([&] {
            form_.Edit1->setText(parameters);
            form_.Edit2->setText(executable);
            form_.ButtonAccept->click();
            EXPECT_TRUE(form_.isVisible()) << "Retry keeps the dialog open";
            form_.ButtonAccept->click();
        });
        EXPECT_EQ(MsgButtons::AbortRetry, script.Messages().at(0).buttons);
        EXPECT_EQ("-show", Settings.GsParameters) << "Abort takes nothing";
        EXPECT_EQ(kGoodGs, Settings.GsExecutable);
    }

    testutil::TempDir dir_;
    SettingsRecord saved_;
    TConfigForm form_;
};

struct ModeCase {
    const char* name;
    TConfigForm::Mode mode;
    const char* caption;
    bool editing;
    bool openAndSave;
};

const ModeCase kModes[] = {
    {"New", TConfigForm::Mode::New, "New configuration ...", true, false},
    {"Open", TConfigForm::Mode::Open, "Open configuration ...", true, true},
    {"View", TConfigForm::Mode::View, "View configuration ...", false, false},
};

TEST_F(ConfigDialog, EachModeSetsCaptionMenusButtonsEditsAndDefaultButton)
{
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.name);
        // Start from another mode, so that every state is really set by the call.
        form_.SetMode(m.editing ? TConfigForm::Mode::View : TConfigForm::Mode::Open);
        form_.SetMode(m.mode);
        EXPECT_EQ(m.caption, form_.windowTitle().toStdString());
        EXPECT_EQ(m.editing, form_.mConfiguration->menuAction()->isEnabled());
        EXPECT_EQ(m.openAndSave, form_.mOpen->isEnabled());
        EXPECT_EQ(m.openAndSave, form_.mSave->isEnabled());
        EXPECT_EQ(m.editing, form_.mSaveAs->isEnabled());
        EXPECT_EQ(m.editing, form_.mGhostScript->menuAction()->isEnabled());
        EXPECT_EQ(m.editing, form_.mBrowse->isEnabled());
        EXPECT_EQ(m.editing, form_.mFindIt->isEnabled());
        for (QPushButton* b : {form_.ButtonAccept, form_.ButtonBrowse, form_.ButtonFindIt, form_.ButtonDefault})
            EXPECT_EQ(m.editing, b->isEnabled()) << b->text().toStdString();
        EXPECT_TRUE(form_.ButtonClose->isEnabled());
        EXPECT_EQ(form_.ButtonClose, form_.CancelButton());
        EXPECT_EQ(!m.editing, form_.Edit1->isReadOnly());
        EXPECT_EQ(!m.editing, form_.Edit2->isReadOnly());
        EXPECT_EQ(m.editing, form_.ButtonAccept->isDefault());
        EXPECT_EQ(!m.editing, form_.ButtonClose->isDefault());
        EXPECT_EQ(m.mode, form_.CurrentMode());
    }
    // No mode changes only the mode.
    form_.SetMode(TConfigForm::Mode::None);
    EXPECT_EQ(TConfigForm::Mode::None, form_.CurrentMode());
    EXPECT_EQ("View configuration ...", form_.windowTitle().toStdString());
}

TEST_F(ConfigDialog, EnterAcceptsTheEditsInNewMode)
{
    ScriptedDialogs script;
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        EXPECT_EQ("-show", form_.Edit1->text().toStdString()) << "the show fills the edits";
        EXPECT_EQ(kGoodGs, form_.Edit2->text().toStdString());
        form_.Edit1->setText("-typed");
        form_.Edit1->setFocus();
        QTest::keyClick(form_.Edit1, Qt::Key_Return);
    });
    EXPECT_EQ("-typed", Settings.GsParameters);
    EXPECT_EQ(kGoodGs, Settings.GsExecutable);
}

// The parameters field selects its whole text when Tab brings the focus; Alt+G, which no menu
// here takes, must not replace it with a "g".
TEST_F(ConfigDialog, AltWithALetterDoesNotTypeIntoTheParameters)
{
    ScriptedDialogs script;
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        form_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form_));
        form_.Edit1->setFocus(Qt::TabFocusReason);
        form_.Edit1->selectAll();
        for (Qt::Key key : {Qt::Key_G, Qt::Key_P, Qt::Key_Q})
            QTest::keyClick(form_.Edit1, key, Qt::AltModifier);
        EXPECT_EQ("-show", form_.Edit1->text().toStdString());
        form_.ButtonClose->click();
    });
    EXPECT_EQ("-show", Settings.GsParameters);
}

TEST_F(ConfigDialog, ViewModeEnterAndEscBothCancelWithoutACheck)
{
    ScriptedDialogs script;   // no box may come, although the executable is bad
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        form_.SetMode(TConfigForm::Mode::View);
        RunModal([&] {
            form_.Edit1->setText("-changed");
            form_.Edit2->setText(QString::fromStdString(dir_ / "missing/gs"));
            form_.Edit1->setFocus();
            QTest::keyClick(form_.Edit1, key);
        });
        EXPECT_EQ("-show", Settings.GsParameters);
        EXPECT_EQ(kGoodGs, Settings.GsExecutable);
    }
}

TEST_F(ConfigDialog, AcceptingABadExecutableAsksAbortOrRetry)
{
    const std::string bad = dir_ / "missing/gs";
    ScriptedDialogs script;
    script.ExpectMessage(MsgKind::Error, kNotFound, MsgResult::Retry)
        .ExpectMessage(MsgKind::Error, kNotFound, MsgResult::Abort);
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.Edit1->setText("-p");
        form_.Edit2->setText(QString::fromStdString(bad));
        form_.ButtonAccept->click();
        EXPECT_TRUE(form_.isVisible()) << "Retry keeps the dialog open";
        EXPECT_EQ("-show", Settings.GsParameters);
        form_.ButtonAccept->click();
    });
    ASSERT_EQ(2u, script.Messages().size());
    EXPECT_EQ(MsgButtons::AbortRetry, script.Messages()[0].buttons);
    EXPECT_EQ("-p", Settings.GsParameters) << "Abort still takes the edits";
    EXPECT_EQ(bad, Settings.GsExecutable);
}

TEST_F(ConfigDialog, AcceptingParametersThatSwitchOffSafeModeAsksAbortOrRetryAndTakesNothing)
{
    AcceptRefusedThenAbort("-q -dNOSAFER", QString::fromStdString(dir_ / "missing/gs"),
                           "The parameter \"-dNOSAFER\" switches off Ghostscript's safe mode and cannot be used!");

    // Another name to Ghostscript: taken without a box.
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.Edit1->setText("-q -dnosafer");
        form_.ButtonAccept->click();
    });
    EXPECT_EQ("-q -dnosafer", Settings.GsParameters);
}

// A word that names a file for Ghostscript to run, which it would read past safe mode, is
// refused as the others are; code after -c names none.
TEST_F(ConfigDialog, AcceptingParametersThatNameAFileToRunAsksAbortOrRetryAndTakesNothing)
{
    for (const char* word : {"figure.ps", "-f/etc/passwd", "--"}) {
        SCOPED_TRACE(word);
        AcceptRefusedThenAbort(QString("-q ") + word + " -r600", QString::fromStdString(kGoodGs),
                               std::string("The parameter \"") + word + "\" makes Ghostscript run a file and cannot be used!");
    }
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.Edit1->setText("-q -c 1 -2 add pop -f");
        form_.ButtonAccept->click();
    });
    EXPECT_EQ("-q -c 1 -2 add pop -f", Settings.GsParameters);
}

// A NUL in an edit (pasted, or opened from a file of another program) would cut the word where
// the system passes it: Ghostscript would get "-dDELAYSAFER". Refused like an unsafe word.
TEST_F(ConfigDialog, AcceptingAWordTheSystemWouldCutAsksAbortOrRetryAndTakesNothing)
{
    const QString nul(QChar(0));
    const struct {
        QString parameters;
        QString executable;
        std::string message;
    } cases[] = {
        {"-q -dDELAYSAFER" + nul + "x", QString::fromStdString(kGoodGs),
         "The parameter \"-dDELAYSAFER<NUL>x\" holds a byte that cannot be passed to Ghostscript as it stands and "
         "cannot be used!"},
        {"-q", QString::fromStdString(kGoodGs) + nul + "-dNOSAFER",
         "The Ghostscript executable \"" + kGoodGs +
             "<NUL>-dNOSAFER\" holds a byte that cannot be passed to the system as it stands and cannot be used!"},
    };
    for (const auto& c : cases)
        AcceptRefusedThenAbort(c.parameters, c.executable, c.message);
}

// Opened, such a file shows the built-in value in place of the one it holds, and says so.
TEST_F(ConfigDialog, OpeningAFileWithAValueTheSystemWouldCutNamesItsKey)
{
    using namespace std::string_literals;
    const std::string opened =
        dir_.Write("other/planted.config", "[vellora]\r\nparameters=-q -dDELAYSAFER\0x\r\nghostscript=/opt/gs\r\n"s);
    ScriptedDialogs script;
    script.ExpectFileDialog({opened}).ExpectMessage(MsgKind::Error, RefusedConfigValuesText(opened, {"parameters"}),
                                                    MsgResult::Ok);
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.mOpen->trigger();
        EXPECT_EQ(kDefaultGsParameters, form_.Edit1->text().toStdString());
        EXPECT_EQ("/opt/gs", form_.Edit2->text().toStdString());
        form_.ButtonClose->click();
    });
    EXPECT_EQ(1u, script.Messages().size());
    EXPECT_NE(std::string::npos, script.Messages().at(0).text.find("\"parameters\" in the configuration file \"" + opened));
}

TEST_F(ConfigDialog, BrowsingToAGoodExecutableReplacesABadOne)
{
    Settings.GsExecutable = dir_ / "missing/gs";
    ScriptedDialogs script;
    script.ExpectFileDialog({kGoodGs});
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        form_.ButtonBrowse->click();
        EXPECT_EQ(kGoodGs, form_.Edit2->text().toStdString());
        EXPECT_EQ(dir_ / "missing/gs", Settings.GsExecutable) << "browsing does not touch Settings";
        form_.ButtonAccept->click();
    });
    ASSERT_EQ(1u, script.FileDialogs().size());
    const toolkit::FileDialogOptions& o = script.FileDialogs()[0];
    EXPECT_EQ(toolkit::FileDialogKind::Open, o.kind);
#ifndef _WIN32
    EXPECT_EQ("Executable file (*)|*", o.filter);
    EXPECT_EQ("", o.defaultExt);
    EXPECT_EQ("gs", o.fileName);
    EXPECT_EQ("/", o.initialDir);
#else
    EXPECT_EQ("Executable file (*.exe)|*.exe|Any file (*.*)|*.*", o.filter);
    EXPECT_EQ("exe", o.defaultExt);
    EXPECT_EQ("gswin32c.exe", o.fileName);
    EXPECT_EQ("c:\\", o.initialDir);
#endif
    EXPECT_FALSE(o.fileMustExist);
    EXPECT_EQ(kGoodGs, Settings.GsExecutable);
}

// A new configuration (the first start's) whose executable does not start shows the full path of
// the Ghostscript on the search path, which Save as then takes at once.
TEST_F(ConfigDialog, ANewConfigurationTakesTheGhostscriptOnTheSearchPathForOneThatDoesNotStart)
{
    const testutil::TempDir searchFolder;
    const std::string onPath = searchFolder.WriteStandIn(platform::ChangeFileExt(platform::kGsExecutableName, ""), "");
    const std::string missing = dir_ / "missing" + platform::PathDelim + platform::kGsExecutableName;
    const testutil::TempDir empty;
    const struct {
        const char* name;
        TConfigForm::Mode mode;
        std::string configured, searchPath, shown;
    } cases[] = {
        {"missing, one on the path", TConfigForm::Mode::New, missing, searchFolder.Path(), onPath},
        {"missing, none on the path", TConfigForm::Mode::New, missing, empty.Path(), missing},
        {"one that starts", TConfigForm::Mode::New, kGoodGs, searchFolder.Path(), kGoodGs},
        {"opening a configuration", TConfigForm::Mode::Open, missing, searchFolder.Path(), missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testutil::ScopedEnvironment path("PATH", c.searchPath);
        Settings.GsExecutable = c.configured;
        ScriptedDialogs script;
        form_.SetMode(c.mode);
        RunModal([&] {
            EXPECT_EQ(c.shown, toolkit::PathFromQt(form_.Edit2->text()));
            form_.ButtonClose->click();
        });
        EXPECT_EQ(c.configured, Settings.GsExecutable) << "Cancel takes nothing";
    }
    const testutil::ScopedEnvironment path("PATH", searchFolder.Path());
    Settings.GsExecutable = missing;
    const std::string saved = dir_ / "first.config";
    ScriptedDialogs script;
    script.ExpectFileDialog({saved});
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        form_.mSaveAs->trigger();
        form_.ButtonAccept->click();
    });
    EXPECT_EQ(onPath, Settings.GsExecutable);
    EXPECT_NE(testutil::ReadFile(saved).find("ghostscript=" + onPath + "\r\n"), std::string::npos);
}

TEST_F(ConfigDialog, CancelAfterDefaultLeavesTheParameters)
{
    Settings.AskConfirmations = true;
    ScriptedDialogs script;
    script.ExpectMessage(MsgKind::Confirmation, "Replace with default parameters?", MsgResult::No)
        .ExpectMessage(MsgKind::Confirmation, "Replace with default parameters?", MsgResult::Yes);
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.ButtonDefault->click();
        EXPECT_EQ("-show", form_.Edit1->text().toStdString()) << "No changes nothing";
        EXPECT_EQ("-show", Settings.GsParameters);
        form_.ButtonDefault->click();
        EXPECT_EQ(kDefaultGsParameters, form_.Edit1->text().toStdString());
        EXPECT_EQ("-show", Settings.GsParameters) << "the settings change only with an Accept";
        form_.ButtonClose->click();
    });
    EXPECT_EQ("-show", Settings.GsParameters);
}

// An opened file is the draft: Cancel leaves the settings as they were, the keys the dialog
// does not show too, and Accept takes all of it; either keeps the opened file's path.
TEST_F(ConfigDialog, AnOpenedFileBecomesTheSettingsOnlyWithAnAccept)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "Accept" : "Cancel");
        const std::string opened = dir_.Write("other/picked.config", "[vellora]\r\nparameters=-loaded\r\nghostscript=" +
                                                                         kGoodGs + "\r\nengine=single\r\njobs=3\r\nbox=hires\r\ncheckbox=off\r\n");
        Settings.Engine = ConversionEngine::Parallel;
        Settings.Jobs = 0;
        Settings.Box = BoxChoice::Declared;
        Settings.CheckBox = true;
        ScriptedDialogs script;
        script.ExpectFileDialog({opened});
        form_.SetMode(TConfigForm::Mode::Open);
        RunModal([&] {
            form_.mOpen->trigger();
            EXPECT_EQ("-loaded", form_.Edit1->text().toStdString());
            EXPECT_EQ(kGoodGs, form_.Edit2->text().toStdString());
            EXPECT_EQ("-show", Settings.GsParameters) << "the settings change only with an Accept";
            EXPECT_EQ(ConversionEngine::Parallel, Settings.Engine);
            (accept ? form_.ButtonAccept : form_.ButtonClose)->click();
        });
        if (!accept) {   // the first open: the file dialog as designed
            const toolkit::FileDialogOptions& o = script.FileDialogs().at(0);
            EXPECT_EQ(toolkit::FileDialogKind::Open, o.kind);
            EXPECT_EQ("Configuration file (*.config)|*.config", o.filter);
            EXPECT_EQ("config", o.defaultExt);
            EXPECT_EQ("*.config", o.fileName);
            EXPECT_EQ(platform::IncludeTrailingPathDelimiter(dir_.Path()), o.initialDir);
            EXPECT_TRUE(o.fileMustExist && o.pathMustExist);
        }
        EXPECT_EQ(accept ? "-loaded" : "-show", Settings.GsParameters);
        EXPECT_EQ(kGoodGs, Settings.GsExecutable);
        EXPECT_EQ(accept ? ConversionEngine::Single : ConversionEngine::Parallel, Settings.Engine);
        EXPECT_EQ(accept ? 3 : 0, Settings.Jobs);
        EXPECT_EQ(accept ? BoxChoice::HiRes : BoxChoice::Declared, Settings.Box);
        EXPECT_EQ(!accept, Settings.CheckBox);
        EXPECT_EQ(opened, Settings.ConfigPath);
        Settings.GsParameters = "-show";
    }
}

TEST_F(ConfigDialog, OpeningAPipeChangesNothingAndDoesNotBlock)
{
#ifndef _WIN32
    const std::string pipe = dir_ / "pipe.config";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
#else
    const std::string pipe = dir_ / "nul.config";   // a device in every folder
#endif
    ScriptedDialogs script;   // no message either
    script.ExpectFileDialog({pipe});
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.mOpen->trigger();
        EXPECT_EQ("-show", form_.Edit1->text().toStdString());
        EXPECT_EQ(kGoodGs, form_.Edit2->text().toStdString());
        form_.ButtonAccept->click();
    });
    EXPECT_EQ("-show", Settings.GsParameters);
#ifndef _WIN32
    EXPECT_EQ(pipe, Settings.ConfigPath);
#else
    EXPECT_EQ("\\\\.\\nul", Settings.ConfigPath) << "the full-path service names a device by its device path";
#endif
}

TEST_F(ConfigDialog, CancelAfterSaveKeepsTheFileAndTheConfigPath)
{
    const std::string target = dir_.Write("saved.config", "old");
    ScriptedDialogs script;
    script.ExpectFileDialog({target});
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.Edit1->setText("-saved");
        form_.mSave->trigger();
        EXPECT_EQ("-show", Settings.GsParameters) << "a save writes the file, not the settings";
        form_.ButtonClose->click();
    });
    const toolkit::FileDialogOptions& o = script.FileDialogs().at(0);
    EXPECT_EQ(toolkit::FileDialogKind::Save, o.kind);
    EXPECT_EQ("config", o.defaultExt);
    EXPECT_FALSE(o.overwritePrompt) << "Save replaces without a question";
    EXPECT_EQ("[vellora]\r\nparameters=-saved\r\nghostscript=" + kGoodGs + "\r\n", testutil::ReadFile(target));
    EXPECT_EQ("-show", Settings.GsParameters);
    EXPECT_EQ(target, Settings.ConfigPath);
}

#ifndef _WIN32
// A link given to another user: lchown is POSIX's.
TEST_F(ConfigDialog, SavingThroughALinkAnotherUserPlantedShowsAnErrorAndWritesNothing)
{
    const std::string file = dir_.Write("mine.config", "old");
    const std::string link = dir_ / "vellora.config";
    std::filesystem::create_symlink(file, link);
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody || lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    ScriptedDialogs script;
    script.ExpectFileDialog({link}).ExpectMessage(
        MsgKind::Error,
        "Cannot save the configuration through the link:\r\r" + link +
            "\r\rA link is followed only when the link and its file belong to the same user and no other user "
            "can write to the link's folder.",
        MsgResult::Ok);
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.Edit1->setText("-saved");
        form_.mSave->trigger();
        form_.ButtonClose->click();
    });
    EXPECT_EQ("old", testutil::ReadFile(file));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(link, Settings.ConfigPath);
}
#endif

TEST_F(ConfigDialog, SaveAsPromptsForOverwriteOnlyWithConfirmationsOn)
{
    for (bool confirmations : {false, true}) {
        Settings.AskConfirmations = confirmations;
        ScriptedDialogs script;
        script.ExpectFileDialog({});
        form_.SetMode(TConfigForm::Mode::New);
        form_.show();
        form_.mSaveAs->trigger();
        form_.ButtonClose->click();
        EXPECT_EQ(confirmations, script.FileDialogs().at(0).overwritePrompt);
        EXPECT_EQ(platform::IncludeTrailingPathDelimiter(dir_.Path()), script.FileDialogs().at(0).initialDir);
    }
}

// Only while the file the next start reads is missing does the dialog say how to keep it from
// coming back, and Save as propose that file; View mode saves nothing and says nothing.
TEST_F(ConfigDialog, SaveAsProposesTheFileTheNextStartReadsWhileItIsMissing)
{
    const std::string next = dir_ / "vellora.config";
    const std::string other = dir_.Write("other/elsewhere.config", "[vellora]\r\n");
    const struct {
        const char* what;
        TConfigForm::Mode mode;
        bool startFileThere;
        bool hint;
    } cases[] = {
        {"new, none yet", TConfigForm::Mode::New, false, true},
        {"open, none yet", TConfigForm::Mode::Open, false, true},
        {"view, none yet", TConfigForm::Mode::View, false, false},
        {"new, saved before", TConfigForm::Mode::New, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(testutil::FsPath(next));
        if (c.startFileThere)
            dir_.Write("vellora.config", "[vellora]\r\n");
        Settings.ConfigPath = other;   // an opened file is no reason to stop saying it
        form_.SaveDialogConfig.Options.fileName = "*.config";
        ScriptedDialogs script;
        if (c.mode != TConfigForm::Mode::View)
            script.ExpectFileDialog({});
        form_.SetMode(c.mode);
        RunModal([&] {
            EXPECT_EQ(c.hint, form_.SaveHint->isVisible());
            if (c.mode != TConfigForm::Mode::View)
                form_.mSaveAs->trigger();
            form_.ButtonClose->click();
        });
        if (c.mode == TConfigForm::Mode::View)
            continue;
        const toolkit::FileDialogOptions& o = script.FileDialogs().at(0);
        EXPECT_EQ(c.hint ? next : "*.config", o.fileName);
        EXPECT_EQ(platform::IncludeTrailingPathDelimiter(c.hint ? dir_.Path() : dir_ / "other"), o.initialDir);
    }
}

TEST_F(ConfigDialog, SavingWithABadExecutableShowsAnErrorAndNoFileDialog)
{
    ScriptedDialogs script;   // a file dialog would fail the test
    script.ExpectMessage(MsgKind::Error, kNotFound, MsgResult::Ok)
        .ExpectMessage(MsgKind::Error, kNotFound, MsgResult::Ok);
    form_.SetMode(TConfigForm::Mode::Open);
    RunModal([&] {
        form_.Edit1->setText("-typed");
        form_.Edit2->setText(QString::fromStdString(dir_ / "missing/gs"));
        form_.mSave->trigger();
        form_.mSaveAs->trigger();
        form_.ButtonClose->click();
    });
    EXPECT_EQ(MsgButtons::Ok, script.Messages().at(0).buttons);
    EXPECT_EQ("-show", Settings.GsParameters);
    EXPECT_EQ(dir_ / "vellora.config", Settings.ConfigPath);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "vellora.config"));
}

TEST_F(ConfigDialog, ShowingAgainAfterCancelShowsSettings)
{
    ScriptedDialogs script;
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        form_.Edit1->setText("-typed");
        form_.Edit2->setText("/typed/gs");
        form_.close();   // the close box
    });
    EXPECT_EQ("-show", Settings.GsParameters);
    RunModal([&] {
        EXPECT_EQ("-show", form_.Edit1->text().toStdString());
        EXPECT_EQ(kGoodGs, form_.Edit2->text().toStdString());
        form_.ButtonClose->click();
    });
}

TEST_F(ConfigDialog, AcceptAfterASuccessfulSearchChecksTheFoundExecutable)
{
    // A drive holding a working gs deep down; the configured one is bad.
    const std::string found = GsIn(dir_.MakeDir("drive/opt/ghost"));
    std::filesystem::copy_file(kGoodGs, found);
    Settings.GsExecutable = dir_ / "missing/gs";
    Settings.AskConfirmations = true;
    const testutil::TempDir noGs;   // none on the search path for the new configuration to show
    const testutil::ScopedEnvironment path("PATH", noGs.Path());
    TFindItForm locator;
    locator.ListFixedDrives = [&] { return std::vector<std::string>{dir_ / "drive"}; };
    FindItForm = &locator;

    ScriptedDialogs script;
    script.ExpectMessage(MsgKind::Confirmation, "Search for GhostScript?", MsgResult::No)
        .ExpectMessage(MsgKind::Confirmation, "Search for GhostScript?", MsgResult::Yes);
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        form_.ButtonFindIt->click();
        EXPECT_FALSE(locator.isVisible()) << "No: no search";
        EXPECT_EQ(dir_ / "missing/gs", form_.Edit2->text().toStdString());
        form_.mFindIt->trigger();   // returns when the search has ended and its dialog closed
        EXPECT_EQ(found, form_.Edit2->text().toStdString());
        EXPECT_EQ(dir_ / "missing/gs", Settings.GsExecutable) << "taken only with the Accept";
        form_.ButtonAccept->click();   // no box: the found executable starts
    });
    EXPECT_EQ(found, Settings.GsExecutable);
}

// What a search found is taken like a browse: a close other than Accept leaves the executable.
TEST_F(ConfigDialog, CloseAfterASuccessfulSearchLeavesTheExecutable)
{
    const std::string found = GsIn(dir_.MakeDir("drive/bin"));
    std::filesystem::copy_file(kGoodGs, found);
    Settings.GsExecutable = "/opt/before/gs";
    TFindItForm locator;
    locator.ListFixedDrives = [&] { return std::vector<std::string>{dir_ / "drive"}; };
    FindItForm = &locator;
    form_.SetMode(TConfigForm::Mode::New);
    RunModal([&] {
        form_.ButtonFindIt->click();
        EXPECT_EQ(found, form_.Edit2->text().toStdString());
        form_.ButtonClose->click();
    });
    EXPECT_EQ("/opt/before/gs", Settings.GsExecutable);
}

// ---- Layout -------------------------------------------------------------------------------------

int RightOf(const QWidget* w)
{
    return w->x() + w->width();
}

// The caption fits inside the button's contents without clipping.
bool CaptionFits(const QPushButton* b)
{
    QStyleOptionButton option;
    option.initFrom(b);
    option.rect = b->rect();
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
    return b->fontMetrics().horizontalAdvance(b->text()) <= contents.width();
}

// The same place and size at every show, framed or not: the height is the controls' need, never
// a frame's, which a window manager makes known only once it has framed the window. Moves while
// the dialog is up (as a window manager's placing) change nothing.
TEST_F(ConfigDialog, EveryShowHasTheSamePlaceAndSizeFramedOrNot)
{
    const int content = form_.MainMenu1->sizeHint().height() + form_.ButtonClose->y() + form_.ButtonClose->height() + 8;
    for (bool frameless : {true, false}) {
        form_.setWindowFlag(Qt::FramelessWindowHint, frameless);
        for (const ModeCase& m : kModes) {
            SCOPED_TRACE(std::string(m.name) + (frameless ? ", no frame" : ", framed"));
            TConfigForm fresh;   // as at a start
            for (TConfigForm* dialog : {&fresh, &form_}) {
                dialog->setWindowFlag(Qt::FramelessWindowHint, frameless);
                dialog->SetMode(m.mode);
                dialog->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                EXPECT_EQ(QSize(564, content), dialog->size());
                EXPECT_EQ(content, dialog->minimumHeight()) << "no smaller than the controls need";
                EXPECT_EQ(dialog->ButtonClose->y() + dialog->ButtonClose->height() + 8, dialog->Client->height());
                dialog->move(dialog->pos() + QPoint(3, 5));
                QApplication::processEvents();
                EXPECT_EQ(QSize(564, content), dialog->size());
                EXPECT_EQ(content, dialog->minimumHeight());
                dialog->ButtonClose->click();
            }
            EXPECT_EQ(QPoint(62, 62), fresh.geometry().topLeft() - QPoint(3, 5)) << "the designed place";
        }
    }
    form_.setWindowFlag(Qt::FramelessWindowHint, false);
}

namespace {

// The rightmost column in which a widget's area of the dialog has ink (its text), in client
// coordinates; -1 when none.
int RightmostInk(const QImage& client, const QWidget* widget)
{
    const QRect band(0, widget->y(), client.width(), widget->height());
    int rightmost = -1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            if (qGray(client.pixel(x, y)) < 128)
                rightmost = std::max(rightmost, x);
        }
    }
    return rightmost;
}

}  // namespace

// Both right-hand captions end at the same right edge, where the buttons below them end too.
TEST_F(ConfigDialog, FindGsEndsAtTheRightEdgeOfTheCaptionAboveIt)
{
    form_.SetMode(TConfigForm::Mode::New);
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    for (int width : {564, 700}) {
        SCOPED_TRACE(width);
        form_.resize(width, form_.height());
        QApplication::processEvents();
        const QImage client = form_.Client->grab().toImage();
        const int above = RightmostInk(client, form_.Label4);
        const int findGs = RightmostInk(client, form_.Label5);
        ASSERT_GT(above, 0);
        EXPECT_NEAR(above, findGs, 1);
        EXPECT_NEAR(form_.Client->width() - 8, findGs + 1, 2) << "the text reaches the right margin";
    }
    form_.ButtonClose->click();
}

TEST_F(ConfigDialog, LayoutKeepsTheRightEdgesAtEveryWidth)
{
    form_.SetMode(TConfigForm::Mode::New);
    form_.show();
    QApplication::processEvents();
    const int menuHeight = form_.MainMenu1->height();
    EXPECT_EQ(std::max(form_.ButtonClose->y() + form_.ButtonClose->height() + 8, form_.minimumHeight() - menuHeight),
              form_.Client->height())
        << "the client height fits the buttons, unless the minimum height asks for more";
    EXPECT_GE(form_.minimumWidth(), 450);
    EXPECT_EQ(form_.Client->y(), menuHeight);

    for (int width : {450, 564, 777, 1200, 300}) {
        SCOPED_TRACE(width);
        form_.resize(width, form_.height());
        QApplication::processEvents();
        const int w = form_.Client->width();
        EXPECT_EQ(std::max(width, form_.minimumWidth()), w) << "the minimum width holds";
        for (const QWidget* c : std::initializer_list<const QWidget*>{
                 form_.ButtonDefault, form_.Label4, form_.Label5, form_.ButtonFindIt, form_.ButtonClose})
            EXPECT_EQ(w - 8, RightOf(c)) << c->metaObject()->className();
        EXPECT_EQ(form_.ButtonDefault->x() - 16, RightOf(form_.Edit1));
        EXPECT_EQ(form_.ButtonFindIt->x() - 8, RightOf(form_.ButtonBrowse));
        EXPECT_EQ(form_.ButtonBrowse->x() - 16, RightOf(form_.Edit2));
        EXPECT_EQ(form_.ButtonClose->x() - 16, RightOf(form_.ButtonAccept));
        EXPECT_EQ(64, form_.Edit1->x());
        EXPECT_EQ(8, form_.Edit2->x());
        EXPECT_LE(RightOf(form_.Label1), form_.Label4->x()) << "the two top labels do not overlap";
        EXPECT_LE(RightOf(form_.Label3), form_.Label5->x());
        ASSERT_TRUE(form_.SaveHint->isVisible());
        EXPECT_EQ(form_.ButtonAccept->x() - 16, RightOf(form_.SaveHint));
        const QString hint = form_.SaveHint->text();
        EXPECT_LE(form_.SaveHint->fontMetrics().horizontalAdvance(hint), form_.SaveHint->width()) << "one line";
        EXPECT_EQ(w >= 564, hint.endsWith("coming back.")) << "whole where the designed width leaves room";
    }
    for (const QLabel* l : {form_.Label1, form_.Label2, form_.Label3, form_.Label4, form_.Label5})
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    for (const QPushButton* b : {form_.ButtonDefault, form_.ButtonBrowse, form_.ButtonFindIt, form_.ButtonAccept,
                                 form_.ButtonClose})
        EXPECT_TRUE(CaptionFits(b)) << b->text().toStdString();
    form_.ButtonClose->click();
}

}  // namespace
