// SPDX-License-Identifier: GPL-3.0-or-later
// A conversion run without the main window, for the fault tests that need a whole process:
// convert_driver [--engine=single|fresh] EPS... shows the progress dialog offscreen over the
// files, prints every message box as one line "message: TEXT" (CR shown as "|") and answers it,
// then "done N". --engine=single converts with one Ghostscript per file in order, --engine=fresh
// with fresh processes only, as the configuration key does.
#include "config/Settings.h"
#include "ghostscript/GsProcess.h"
#include "convert/ui/Convert.h"
#include "tests/support/Headless.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Form.h"
#include "toolkit/Thread.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class PrintedDialogs : public toolkit::DialogProvider {
public:
    int count = 0;
    toolkit::MsgResult ShowMessage(const toolkit::MessageRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            if (c == '\r')
                c = '|';
        std::printf("message: %s\n", text.c_str());
        std::fflush(stdout);
        ++count;
        return request.buttons == toolkit::MsgButtons::YesNo ? toolkit::MsgResult::Yes : toolkit::MsgResult::Ok;
    }
    bool RunFileDialog(const toolkit::FileDialogOptions&, std::vector<std::string>&) override { return false; }
};

}  // namespace

int main(int argc, char** argv)
{
    testutil::UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    toolkit::ApplyDesignFont();
    PrintedDialogs dialogs;
    toolkit::SetDialogProvider(&dialogs);
    SettingsRecord atStart;
    atStart.GsOnPath = ProbeGsOnPath();
    ConversionSettings settings =
        config::ConversionSettingsOf(atStart, ProbeGhostscript(config::GsCandidatesOf(atStart)));

    TCnvForm form;
    CnvForm = &form;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--engine=single") == 0) {
        settings.engine = ConversionEngine::Single;
        first = 2;
    } else if (argc > 1 && std::strcmp(argv[1], "--engine=fresh") == 0) {
        settings.engine = ConversionEngine::Fresh;
        first = 2;
    }
    std::vector<std::string> files;
    for (int i = first; i < argc; ++i)
        files.push_back(argv[i]);
    std::printf("started\n");
    std::fflush(stdout);
    form.Run(std::move(files), settings);
    form.WaitForRun();
    toolkit::Thread::WaitForAll();
    std::printf("done %d\n", dialogs.count);
    toolkit::SetDialogProvider(nullptr);
    return 0;
}
