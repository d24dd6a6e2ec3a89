// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion worker: turns every EPS of the view's list into its PDF (beside it unless the view
// says otherwise).
// Several figures are converted at once, each by a Ghostscript of its own; the dialog sees them
// one after the other in list order.
#pragma once

#include "convert/ConversionView.h"
#include "ghostscript/ConversionSettings.h"
#include "toolkit/Thread.h"

#include <cstdint>
#include <string>

class FigureGhostscript;
class FigureJob;
class FigurePool;

class TCnvThread : public toolkit::Thread {
public:
    // settings: the run's own, read by nothing else from now on.
    TCnvThread(ConversionView* view, ConversionSettings settings);

    // The message shown for a code; empty for 0.
    std::string ErrorMessage(int code) const;
    // How many figures a run with these settings converts at once.
    static int FiguresAtOnce(const ConversionSettings& settings);

    int FileIndex = 0;
    int FileTotal = 0;
    int ConvertedCount = 0;
    int ErrorCode = 0;
    std::string EpsPath;
    std::string PdfPath;
    std::string TempEpsPath;   // the rewritten EPS, in the figure's own folder
    std::string WorkDir;       // the run's folder; empty when none could be made
    std::string GsError;       // Ghostscript's first error line for the file, if it printed one
    std::string WriteError;    // the system's reason why the PDF could not be written, if any
    ConversionView* Dialog;    // the window the run happens in
    bool Forked = false;       // whether the run's figures were forked from an initialised Ghostscript

protected:
    void Execute() override;
    void Finish() override { FinishRun(); }

private:
    void ConvertInTurn(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript);
    void ShowDoneInTurn(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript);
    void ShowFigure(FigurePool& pool, size_t index);
    void CommitPdf(FigureJob& job);
    void Report(int code);

    // The steps run on the user-interface thread.
    void ShowFileStart();
    void ShowRewriteDone();
    void ShowGsDone();
    void ShowFileDone();
    void ReportError();
    void FinishRun();

    bool Cancelled() const;
    static std::string Why(const std::string& cause);

    const ConversionSettings settings_;
};
