// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the program's end offscreen: the probe and the configuration path at creation,
// the first show's configuration check, the figures and folders given on the command line, and a
// close that ends a running search first.
#include "app/Arguments.h"
#include "app/ui/main.h"
#include "config/Settings.h"
#include "config/ui/Configuration.h"
#include "convert/ui/Convert.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "search/ui/selectdir.h"
#include "tests/convert/Tmpfs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Text.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// Runs whileShown as soon as dialog is up, then lets the test go on.
class WhenShown {
public:
    WhenShown(QWidget* dialog, std::function<void()> whileShown)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, dialog, whileShown] {
            if (!dialog->isVisible())
                return;
            timer_.stop();
            ++shown;
            whileShown();
        });
        timer_.start(5);
    }
    int shown = 0;

private:
    QTimer timer_;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = Settings;
        savedDir_ = std::filesystem::current_path();
        QApplication::setQuitOnLastWindowClosed(false);
        Settings.AppDir = platform::IncludeTrailingPathDelimiter(appDir.Path());
        configForm = std::make_unique<TConfigForm>();
        ConfigForm = configForm.get();
    }
    void TearDown() override
    {
        form.reset();
        ConfigForm = nullptr;
        configForm.reset();
        std::filesystem::current_path(savedDir_);
        Settings = savedSettings_;
    }
    // Creates the main window, shows it and waits until its first show has done its work.
    void Start(const std::vector<std::string>& paths = {})
    {
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        form->StartPaths = paths;
        form->SkippedReport = &skipped;
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->FirstShow; }, 5000));
    }
    bool WaitUntilOpened()
    {
        return QTest::qWaitFor([&] {
            return !form->OpeningPending() && !form->SearchWorker && toolkit::Thread::LiveCount() == 0;
        }, 10000);
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> paths;
        for (int i = 0; i < form->EntryCount(); ++i)
            paths.push_back(form->EntryPath(i));
        return paths;
    }

    testutil::TempDir appDir;
    std::ostringstream skipped;
    std::unique_ptr<TConfigForm> configForm;
    std::unique_ptr<TMainForm> form;

private:
    SettingsRecord savedSettings_;
    std::filesystem::path savedDir_;
};

TEST_F(StartupTest, CreationProbesGhostscriptAndPlacesTheConfigurationBesideTheProgram)
{
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const testutil::TempDir empty;
    for (const std::string& searchPath : {empty.Path(), path}) {
        const testutil::ScopedEnvironment variable("PATH", searchPath);
        Settings.GsOnPath = !Settings.GsOnPath;
        TMainForm probed;
        EXPECT_EQ(Settings.GsOnPath, searchPath == path) << searchPath;
        EXPECT_EQ(Settings.ConfigPath, appDir / "vellora.config");
        EXPECT_EQ(probed.FileCount, 0);
        EXPECT_TRUE(probed.IncludeSubdirs);
        EXPECT_TRUE(probed.FirstShow);
    }
}

TEST_F(StartupTest, EmptyProgramFolderOpensTheNewConfigurationFirst)
{
    bool newMode = false, modal = false, boxesSetYet = true;
    Settings.ExitWhenDone = true;   // set before the boxes follow the settings
    WhenShown dialog(ConfigForm, [&] {
        newMode = ConfigForm->CurrentMode() == TConfigForm::Mode::New;
        modal = QApplication::activeModalWidget() == ConfigForm;
        boxesSetYet = form->chkExit->isChecked();
        ConfigForm->ButtonClose->click();
    });
    Start();
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(newMode);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(boxesSetYet);
    EXPECT_TRUE(form->chkExit->isChecked());
    EXPECT_TRUE(form->chkBeep->isChecked());
    EXPECT_FALSE(form->chkFound->isChecked());
    EXPECT_FALSE(form->chkConfirm->isChecked());
    EXPECT_TRUE(form->chkAttributes->isChecked());
    // A later show checks nothing again.
    form->hide();
    form->show();
    QTest::qWait(30);
    EXPECT_EQ(dialog.shown, 1);
}

// The first start's dialog says how to keep it from coming back, and its Save as proposes just
// that file: once saved there, the next start opens no dialog.
TEST_F(StartupTest, SavingWhereTheFirstStartsSaveAsProposesEndsTheDialog)
{
    Settings.GsExecutable = testutil::RealGs();
    const std::string next = appDir / "vellora.config";
    testutil::ScriptedDialogs script;
    script.ExpectFileDialog({next});
    bool hinted = false, hintAfterSave = true;
    WhenShown dialog(ConfigForm, [&] {
        hinted = ConfigForm->SaveHint->isVisible();
        EXPECT_EQ("Saving where Save as proposes stops this dialog coming back.",
                  toolkit::FromQt(ConfigForm->SaveHint->text()))
            << "whole, in one line";
        EXPECT_NE(std::string::npos, toolkit::FromQt(ConfigForm->SaveHint->toolTip()).find(next));
        ConfigForm->mSaveAs->trigger();
        hintAfterSave = ConfigForm->SaveHint->isVisible();
        ConfigForm->ButtonAccept->click();
    });
    Start();
    ASSERT_EQ(dialog.shown, 1);
    EXPECT_TRUE(hinted);
    EXPECT_FALSE(hintAfterSave) << "saved: the next start reads it";
    const toolkit::FileDialogOptions& proposed = script.FileDialogs().at(0);
    EXPECT_EQ(next, proposed.fileName);
    EXPECT_EQ(platform::IncludeTrailingPathDelimiter(appDir.Path()), proposed.initialDir);
    EXPECT_TRUE(platform::FileExists(next));
    form.reset();

    WhenShown again(ConfigForm, [] { ConfigForm->ButtonClose->click(); });
    Start();
    EXPECT_EQ(again.shown, 0);
    EXPECT_EQ(Settings.GsExecutable, testutil::RealGs());
}

TEST_F(StartupTest, AConfigurationThatIsNoSmallRegularFileOpensTheNewConfiguration)
{
    const std::string config = appDir / "vellora.config";
    const std::pair<const char*, std::function<void()>> kinds[] = {
#ifndef _WIN32
        {"a pipe, which would block the start", [&] { ASSERT_EQ(0, mkfifo(config.c_str(), 0600)); }},
        {"a link to a device without end", [&] { std::filesystem::create_symlink("/dev/zero", config); }},
#endif
        {"a folder", [&] { std::filesystem::create_directory(config); }},
        {"a 300 MB file", [&] { std::filesystem::resize_file(appDir.Write("vellora.config", "[vellora]\r\n"), 300u << 20); }},
    };
    for (const auto& [what, make] : kinds) {
        SCOPED_TRACE(what);
        std::filesystem::remove(config);
        make();
        Settings.GsParameters = "-before";
        bool newMode = false;
        WhenShown dialog(ConfigForm, [&] {
            newMode = ConfigForm->CurrentMode() == TConfigForm::Mode::New;
            ConfigForm->ButtonClose->click();
        });
        Start();
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_TRUE(newMode);
        EXPECT_EQ(Settings.GsParameters, "-before");
        form.reset();
    }
}

TEST_F(StartupTest, HeaderOnlyFileLoadsTheDefaultsWithoutADialog)
{
    appDir.Write("vellora.config", "[vellora]\r\n");
    Settings.GsParameters = "-from-an-earlier-run";
    Settings.AskConfirmations = true;
    WhenShown dialog(ConfigForm, [] { ConfigForm->ButtonClose->click(); });
    Start();
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_EQ(Settings.GsParameters, kDefaultGsParameters);
    EXPECT_EQ(toolkit::FromQt(ConfigForm->Edit1->text()), kDefaultGsParameters);
    EXPECT_EQ(toolkit::FromQt(ConfigForm->Edit2->text()), Settings.GsExecutable);
    EXPECT_TRUE(form->chkConfirm->isChecked());
}

TEST_F(StartupTest, TheProgramFoldersFileIsUsedWhateverTheWorkingDirectory)
{
    testutil::TempDir elsewhere;
    elsewhere.Write("vellora.config", "[vellora]\r\nparameters=-dFromTheWorkingDirectory\r\n");
    appDir.Write("vellora.config", "[vellora]\r\nparameters=-dFromTheProgramFolder\r\nghostscript=/opt/gs\r\n");
    std::filesystem::current_path(elsewhere.Path());
    {
        WhenShown dialog(ConfigForm, [] { ConfigForm->ButtonClose->click(); });
        Start();
        EXPECT_EQ(dialog.shown, 0);
    }
    EXPECT_EQ(Settings.GsParameters, "-dFromTheProgramFolder");
    EXPECT_EQ(Settings.GsExecutable, "/opt/gs");
    WhenShown view(ConfigForm, [] {
        EXPECT_EQ(toolkit::FromQt(ConfigForm->Edit2->text()), "/opt/gs") << "the dialog shows what was loaded";
        ConfigForm->ButtonClose->click();
    });
    form->View1Click();
    EXPECT_EQ(view.shown, 1);
}

TEST_F(StartupTest, AFileWithAParameterThatOpensSafeModeLoadsAndConvertNamesIt)
{
    const std::string parameters = "-q -sDEVICE=pdfwrite --permit-file-read=/";
    appDir.Write("vellora.config", "[vellora]\r\nparameters=" + parameters + "\r\nghostscript=/usr/bin/gs\r\n");
    WhenShown dialog(ConfigForm, [] { ConfigForm->ButtonClose->click(); });
    Start();
    EXPECT_EQ(dialog.shown, 0) << "the file loads";
    EXPECT_EQ(Settings.GsParameters, parameters);

    TCnvForm progress;
    CnvForm = &progress;
    const std::string figure = appDir.Write("a.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n");
    form->AddFile(figure);
    form->RefreshListInfo();
    {
        testutil::ScriptedDialogs script;
        script.ExpectMessage(toolkit::MsgKind::Error,
                             "The parameter \"--permit-file-read=/\" widens what Ghostscript's safe mode lets a "
                             "figure read or write and cannot be used!",
                             toolkit::MsgResult::Ok);
        form->ConvertAll();
    }
    toolkit::Thread::WaitForAll();
    CnvForm = nullptr;
    EXPECT_EQ(form->EntryCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(appDir / "a.pdf"));
}

// A NUL in a value would cut the word where the system passes it on, and Ghostscript would get
// "-dDELAYSAFER": the start says so and takes the built-in value; a word with a NUL that reaches
// the settings otherwise is refused at Convert, as the parameters or as the program.
TEST_F(StartupTest, AFileWithAValueTheSystemWouldCutIsReportedAndConvertRefusesSuchWords)
{
    using namespace std::string_literals;
    const std::string config =
        appDir.Write("vellora.config", "[vellora]\r\nparameters=-q -dSAFER -dDELAYSAFER\0x\r\nghostscript=/usr/bin/gs\r\n"s);
    {
        testutil::ScriptedDialogs script;
        script.ExpectMessage(toolkit::MsgKind::Error,
                             "The value of \"parameters\" in the configuration file \"" + config +
                                 "\" holds a byte that cannot be passed to Ghostscript; the built-in value is used instead.",
                             toolkit::MsgResult::Ok);
        WhenShown dialog(ConfigForm, [] { ConfigForm->ButtonClose->click(); });
        Start();
        EXPECT_EQ(dialog.shown, 0) << "the rest of the file loads";
    }
    EXPECT_EQ(Settings.GsParameters, kDefaultGsParameters);
    EXPECT_EQ(Settings.GsExecutable, "/usr/bin/gs");

    TCnvForm progress;
    CnvForm = &progress;
    form->AddFile(appDir.Write("a.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n"));
    form->RefreshListInfo();
    const struct {
        std::string parameters;
        bool onPath;
        std::string executable;
        std::string message;
    } cases[] = {
        {"-q -dDELAYSAFER\0x"s, Settings.GsOnPath, Settings.GsExecutable,
         "The parameter \"-dDELAYSAFER<NUL>x\" holds a byte that cannot be passed to Ghostscript as it stands and "
         "cannot be used!"},
        {kDefaultGsParameters, false, testutil::RealGs() + "\0-dNOSAFER"s,
         "The Ghostscript executable \"" + testutil::RealGs() +
             "<NUL>-dNOSAFER\" holds a byte that cannot be passed to the system as it stands and cannot be used!"},
        // Refused as such, not passed over for the Ghostscript on the search path.
        {kDefaultGsParameters, true, testutil::RealGs() + "\0-dNOSAFER"s,
         "The Ghostscript executable \"" + testutil::RealGs() +
             "<NUL>-dNOSAFER\" holds a byte that cannot be passed to the system as it stands and cannot be used!"},
    };
    for (const auto& c : cases) {
        Settings.GsParameters = c.parameters;
        Settings.GsOnPath = c.onPath;
        Settings.GsExecutable = c.executable;
        testutil::ScriptedDialogs script;
        script.ExpectMessage(toolkit::MsgKind::Error, c.message, toolkit::MsgResult::Ok);
        form->ConvertAll();
    }
    toolkit::Thread::WaitForAll();
    CnvForm = nullptr;
    EXPECT_EQ(form->EntryCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(appDir / "a.pdf"));
}

#ifndef _WIN32   // the user's configuration folder of a Linux desktop, its mode bits
// Installed where nobody may write (the program's folder a read-only file system), the program
// keeps its configuration in the user's configuration folder: the first start opens the New
// configuration, Save as starts in that folder, made for it, and saves there; the next start
// loads the file without a dialog.
TEST_F(StartupTest, AProgramFolderNobodyCanWriteKeepsTheConfigurationInTheUsersFolder)
{
    const std::string programDir = appDir.MakeDir("bin");
    testutil::Tmpfs readOnly(programDir, "64k");
    if (!readOnly.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    readOnly.MakeReadOnly();
    Settings.AppDir = programDir + "/";
    testutil::TempDir user;
    const std::string base = user / "config";   // not there yet
    testutil::ScopedEnvironment xdg("XDG_CONFIG_HOME", base);
    const std::string config = base + "/vellora/vellora.config";

    testutil::ScriptedDialogs script;
    script.ExpectFileDialog({config});
    bool newMode = false;
    WhenShown first(ConfigForm, [&] {
        newMode = ConfigForm->CurrentMode() == TConfigForm::Mode::New;
        ConfigForm->Edit1->setText("-dKeptForTheUser");
        ConfigForm->mSaveAs->trigger();
        ConfigForm->ButtonAccept->click();
    });
    Start();
    EXPECT_EQ(first.shown, 1);
    EXPECT_TRUE(newMode);
    ASSERT_EQ(1u, script.FileDialogs().size());
    EXPECT_EQ(base + "/vellora/", script.FileDialogs()[0].initialDir);
    EXPECT_EQ(config, Settings.ConfigPath);
    EXPECT_EQ("[vellora]\r\nparameters=-dKeptForTheUser\r\nghostscript=" + Settings.GsExecutable + "\r\n",
              testutil::ReadFile(config));
    for (const std::string& folder : {base, base + "/vellora"}) {
        struct stat st;
        ASSERT_EQ(0, stat(folder.c_str(), &st)) << folder;
        EXPECT_EQ(0700u, st.st_mode & 07777) << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(programDir + "/vellora.config"));

    form.reset();
    Settings.GsParameters = kDefaultGsParameters;
    WhenShown next(ConfigForm, [] { ConfigForm->ButtonClose->click(); });
    Start();
    EXPECT_EQ(next.shown, 0);
    EXPECT_EQ(config, Settings.ConfigPath);
    EXPECT_EQ("-dKeptForTheUser", Settings.GsParameters);
    EXPECT_EQ("-dKeptForTheUser", toolkit::FromQt(ConfigForm->Edit1->text()));
}

// With the configuration folder in a folder every user writes to, another user's "vellora" link
// there leads to his configuration: it is neither loaded nor saved into, and the dialog says so.
TEST_F(StartupTest, AConfigurationReachedThroughAnotherUsersLinkIsNeitherReadNorWritten)
{
    const std::string programDir = appDir.MakeDir("bin");
    testutil::Tmpfs readOnly(programDir, "64k");
    const struct passwd* nobody = getpwnam("nobody");
    if (!readOnly.Mounted() || !nobody)
        GTEST_SKIP() << "mounting a tmpfs and giving files to another user need root";
    readOnly.MakeReadOnly();
    Settings.AppDir = programDir + "/";
    testutil::TempDir place;
    const std::string shared = place.MakeDir("shared");
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    const std::string his = place.MakeDir("his");
    const std::string hisConfig =
        place.Write("his/vellora.config", "[vellora]\r\nparameters=-dHis\r\nghostscript=/his/gs\r\n");
    std::filesystem::create_symlink(his, shared + "/vellora");
    for (const std::string& path : {his, hisConfig, shared + "/vellora"})
        ASSERT_EQ(0, lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid)) << path;
    testutil::ScopedEnvironment xdg("XDG_CONFIG_HOME", shared);
    const std::string config = shared + "/vellora/vellora.config";
    const std::string refused = "The configuration file is neither read nor written:\r\r" + config +
                                "\r\rAnother user controls it, or a folder or link on the way to it.";

    testutil::ScriptedDialogs script;
    script.ExpectMessage(toolkit::MsgKind::Error, refused, toolkit::MsgResult::Ok)
        .ExpectFileDialog({config})
        .ExpectMessage(toolkit::MsgKind::Error, refused, toolkit::MsgResult::Ok);
    bool newMode = false;
    WhenShown first(ConfigForm, [&] {
        newMode = ConfigForm->CurrentMode() == TConfigForm::Mode::New;
        ConfigForm->Edit1->setText("-dMine");
        ConfigForm->mSaveAs->trigger();
        ConfigForm->ButtonAccept->click();
    });
    Start();
    EXPECT_EQ(first.shown, 1);
    EXPECT_TRUE(newMode);
    EXPECT_EQ(config, Settings.ConfigPath);
    EXPECT_EQ("-dMine", Settings.GsParameters) << "his file was not read; Accept took the edits";
    EXPECT_NE("/his/gs", Settings.GsExecutable);
    EXPECT_EQ("[vellora]\r\nparameters=-dHis\r\nghostscript=/his/gs\r\n", testutil::ReadFile(hisConfig));
    EXPECT_EQ("vellora.config\n", testutil::ListNames(his)) << "nothing written into his folder";
}
#endif

// What a file manager's "Open with" passes: figures are added as Select > Files adds them, each
// folder searched as Select > Directory searches it, in the order given, once the configuration
// step is over; the rest is skipped with a line on standard error.
TEST_F(StartupTest, FiguresAndFoldersOnTheCommandLineAreAddedAfterTheConfigurationStep)
{
    testutil::TempDir figures;
    const std::string a = figures.Write("a.eps", "x"), b = figures.Write("B.EPS", "x");
    const std::string x = figures.Write("dir/x.eps", "x"), y = figures.Write("dir/sub/y.eps", "x");
    const std::string z = figures.Write("dir2/z.eps", "x");
    const std::string ps = figures.Write("page.PS", "x"), epsi = figures.Write("i.epsi", "x"), epsf = figures.Write("f.Epsf", "x");
    figures.Write("notes.txt", "x");
    std::filesystem::current_path(figures.Path());   // relative paths are the working folder's
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> listed;
        std::string report;   // what standard error gets
        std::string status;   // what the status bar shows
    } cases[] = {
        {{"a.eps", figures / "B.EPS", "a.eps"}, {a, b}, "", ""},
        {{"dir/"}, {x, y}, "", ""},
        {{"missing.eps", "notes.txt", "a.eps"}, {a},
         "vellora: skipped, no such file or folder: missing.eps\n"
         "vellora: skipped, not a figure (.eps, .epsi, .epsf, .ps): notes.txt\n",
         "Skipped, no such file or folder: missing.eps; skipped, not a figure (.eps, .epsi, .epsf, .ps): notes.txt"},
        {{"page.PS", "i.epsi", "f.Epsf"}, {ps, epsi, epsf}, "", ""},
        {{"a.eps", "dir", "B.EPS", "--", "dir2"}, {a, x, y, b, z}, "", ""},
        {{"-platform", "offscreen", figures / "nothing-here"}, {},
         "vellora: skipped, no such file or folder: " + figures / "nothing-here" + "\n",
         "Skipped, no such file or folder: " + figures / "nothing-here"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"vellora"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramArguments parsed = ParseArguments(args);
        SCOPED_TRACE(c.args.front());
        ASSERT_EQ(ProgramArguments::Action::Run, parsed.action);
        skipped.str("");
        int listedWhileConfiguring = -1;
        WhenShown dialog(ConfigForm, [&] {
            listedWhileConfiguring = form->EntryCount();
            ConfigForm->ButtonClose->click();
        });
        Start(parsed.paths);
        ASSERT_TRUE(WaitUntilOpened());
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_EQ(listedWhileConfiguring, 0);
        EXPECT_EQ(c.listed, Entries());
        EXPECT_EQ(c.report, skipped.str());
        EXPECT_EQ(c.status, toolkit::FromQt(form->StatusBar->currentMessage()));
        EXPECT_EQ(std::to_string(c.listed.size()), toolkit::FromQt(form->FoundLabel->text()));
        EXPECT_TRUE(form->CnvButton->isEnabled());
        form.reset();
    }
}

}  // namespace
