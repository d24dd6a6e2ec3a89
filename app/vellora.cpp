// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the command line, settings, the application object and its windows, then
// the event loop.
#include "app/Arguments.h"
#include "app/ui/About.h"
#include "app/ui/main.h"
#include "cli/ConvertCommand.h"
#include "cli/WatchCommand.h"
#include "config/Settings.h"
#include "config/ui/Configuration.h"
#include "convert/ui/Convert.h"
#include "platform/CommandLine.h"
#include "platform/Names.h"
#include "platform/Terminal.h"
#include "search/ui/FindIt.h"
#include "search/ui/selectdir.h"
#include "toolkit/AltKeys.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program's name in what it prints: the same on every system, as in its messages about files.
const char* const kProgramName = "vellora";

// One window of the program: made once at start, reachable through its global, gone at the end.
template <class Form>
class Window {
public:
    explicit Window(Form*& global)
        : global_(global)
        , form_(std::make_unique<Form>())
    {
        global_ = form_.get();
    }
    ~Window()
    {
        form_.reset();
        global_ = nullptr;
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

private:
    Form*& global_;
    std::unique_ptr<Form> form_;
};

// Qt's part of the command line, as the application object wants it: argc and argv that outlive it.
class QtArguments {
public:
    explicit QtArguments(std::vector<std::string> words)
        : words_(std::move(words))
    {
        for (std::string& word : words_)
            pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
        count_ = static_cast<int>(words_.size());
    }
    int& Count() { return count_; }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

// Prints what an option asked for, or what is wrong, or converts without the window; -1 when the
// window is to open.
int AnswerOptions(const ProgramArguments& arguments, const std::string& program)
{
    if (arguments.action != ProgramArguments::Action::Run)
        platform::UseParentConsole();
    switch (arguments.action) {
    case ProgramArguments::Action::Convert: {
        platform::CatchInterrupts();
        const ConsoleStream stream{std::cerr, platform::IsTerminal(platform::StandardStream::Error),
                                   platform::TerminalColumns(platform::StandardStream::Error)};
        return arguments.convert.watch ? RunWatchCommand(arguments.convert, stream)
                                       : RunConvertCommand(arguments.convert, stream);
    }
    case ProgramArguments::Action::Help:
        std::fputs(HelpText(program).c_str(), stdout);
        return 0;
    case ProgramArguments::Action::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case ProgramArguments::Action::Fail:
        std::fputs(UsageErrorText(program, arguments.error).c_str(), stderr);
        return 2;
    case ProgramArguments::Action::Run:
        break;
    }
    // Qt would abort without a display to connect to.
    if (!ChoosesQtPlatform(arguments.qtArguments) && !platform::DisplayNamed()) {
        platform::UseParentConsole();
        std::fputs(NoDisplayText(program).c_str(), stderr);
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Before the application object, which would need a display even to print the help.
    const ProgramArguments arguments = ParseArguments(platform::CommandLineWords(argc, argv));
    if (const int answered = AnswerOptions(arguments, kProgramName); answered >= 0)
        return answered;
    QtArguments qtArguments(arguments.qtArguments);
    QApplication app(qtArguments.Count(), qtArguments.Values());
    InitAppDir();
    QCoreApplication::setApplicationName("VELLORA");
    toolkit::ApplyDesignFont();
    toolkit::KeepAltKeysOutOfTextFields();

    // Made in this order, destroyed in the reverse one. The main window's creation runs before
    // any dialog exists; its first show after all of them.
    Window<TMainForm> mainForm(MainForm);
    Window<TDirForm> dirForm(DirForm);
    Window<TConfigForm> configForm(ConfigForm);
    Window<TAboutBox> aboutBox(AboutBox);
    Window<TCnvForm> cnvForm(CnvForm);
    Window<TFindItForm> findItForm(FindItForm);

    MainForm->StartPaths = arguments.paths;
    MainForm->show();
    const int result = app.exec();
    // The main window's close has ended every worker already; this is the last guard.
    toolkit::Thread::WaitForAll();
    return result;
}
