// The program entry: settings, the application object and its windows, then the event loop.
#include "app/About.h"
#include "app/main.h"
#include "app/utils.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitAppDir();
    QCoreApplication::setApplicationName("VELLORA");
    toolkit::ApplyDesignFont();

    // The windows live until the program ends and go in the reverse order of their making.
    auto mainForm = std::make_unique<TMainForm>();
    MainForm = mainForm.get();
    auto aboutBox = std::make_unique<TAboutBox>();
    AboutBox = aboutBox.get();

    MainForm->show();
    const int result = app.exec();
    // Normally the main window's close has ended every worker already.
    toolkit::TThread::WaitForAll();
    AboutBox = nullptr;
    aboutBox.reset();
    MainForm = nullptr;
    mainForm.reset();
    return result;
}
