// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion worker: turns every EPS of the progress dialog's list into a PDF beside it.
#pragma once

#include "convert/ConversionSettings.h"
#include "convert/ConversionView.h"
#include "convert/FigurePdf.h"
#include "platform/Platform.h"
#include "toolkit/Thread.h"

#include <cstdint>
#include <string>

class GhostscriptRun;

class TCnvThread : public toolkit::Thread {
public:
    // settings: the run's own, read by nothing else from now on.
    TCnvThread(ConversionView* view, ConversionSettings settings);

    // The message shown for a code; empty for 0.
    std::string ErrorMessage(int code) const;

    int FileIndex = 0;
    int FileTotal = 0;
    int ConvertedCount = 0;
    int64_t EpsSize = 0;
    int ErrorCode = 0;
    int32_t BoxLeft = 0, BoxBottom = 0, BoxRight = 0, BoxTop = 0;
    std::string EpsPath;
    std::string PdfPath;
    std::string WorkPdfPath;   // what Ghostscript writes, in the run's own folder
    std::string TempEpsPath;   // the rewritten EPS, in the same folder
    std::string WorkDir;       // the run's folder; empty when none could be made
    ConversionView* Dialog;        // the window the run happens in
    uint32_t SavedAttributes = 0;
    platform::FileIdentity EpsIdentity;

protected:
    void Execute() override;
    void Finish() override { FinishRun(); }

private:
    class OwnedFile;

    void ConvertFile(GhostscriptRun& ghostscript);
    void WorkOutNames();
    bool RewriteEps(platform::File& eps, OwnedFile& temp);
    FigurePdf RunGhostscript(GhostscriptRun& ghostscript);
    void CommitPdf(FigurePdf& pdf);
    void Report(int code);

    // The steps run on the user-interface thread.
    void ShowFileStart();
    void ShowRewriteDone();
    void ShowGsDone();
    void ShowFileDone();
    void ReportError();
    void FinishRun();

    bool Cancelled() const;

    const ConversionSettings settings_;
};
