// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' program, which the program starts in its place when the window is to open (on
// Windows it is the program itself): the command line, answered as the program answers it,
// settings, the application object and its windows, then the event loop.
#include "app/Answers.h"
#include "app/Arguments.h"
#include "app/WindowProgram.h"
#include "app/ui/About.h"
#include "app/ui/main.h"
#include "config/Settings.h"
#include "config/ui/Configuration.h"
#include "convert/ui/Convert.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "search/ui/FindIt.h"
#include "search/ui/selectdir.h"
#include "toolkit/AltKeys.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace {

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

}  // namespace

int main(int argc, char* argv[])
{
    // Before the application object, which would need a display even to print the help.
    const ProgramArguments arguments = ParseArguments(platform::CommandLineWords(argc, argv));
    // The configuration beside the program is the program's, wherever this one is.
    Settings.AppDir = ProgramFolderOf(platform::ExecutablePath());
    if (const int answered = AnswerOptions(arguments, kProgramName); answered >= 0)
        return answered;
    QtArguments qtArguments(arguments.qtArguments);
    QApplication app(qtArguments.Count(), qtArguments.Values());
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
