// The program entry: settings, the application object and its windows, then the event loop.
#include "app/About.h"
#include "app/main.h"
#include "app/utils.h"
#include "config/Configuration.h"
#include "convert/Convert.h"
#include "search/FindIt.h"
#include "search/selectdir.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <memory>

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

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InitAppDir();
    QCoreApplication::setApplicationName("VELLORA");
    toolkit::ApplyDesignFont();

    // Made in this order, destroyed in the reverse one. The main window's creation runs before
    // any dialog exists; its first show after all of them.
    Window<TMainForm> mainForm(MainForm);
    Window<TDirForm> dirForm(DirForm);
    Window<TConfigForm> configForm(ConfigForm);
    Window<TAboutBox> aboutBox(AboutBox);
    Window<TCnvForm> cnvForm(CnvForm);
    Window<TFindItForm> findItForm(FindItForm);

    MainForm->show();
    const int result = app.exec();
    // The main window's close has ended every worker already; this is the last guard.
    toolkit::TThread::WaitForAll();
    return result;
}
