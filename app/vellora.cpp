// The program entry: settings, the application object and its windows, then the event loop.
#include "app/utils.h"
#include "platform/SystemNames.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitAppDir();
    QCoreApplication::setApplicationName("VELLORA");
    toolkit::ApplyDesignFont();

    QMainWindow window;
    window.setWindowTitle(QString("VELLORA for %1 v3.0").arg(platform::kSystemName));
    window.resize(410, 394);
    window.show();
    const int result = app.exec();
    toolkit::TThread::WaitForAll();
    return result;
}
