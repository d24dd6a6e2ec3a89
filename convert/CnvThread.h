// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion worker: turns every EPS of the view's list into its PDF (beside it unless the view
// says otherwise).
// Several figures are converted at once, each by a Ghostscript of its own; the dialog sees them
// one after the other in list order.
#pragma once

#include "convert/ConversionView.h"
#include "convert/PdfCommit.h"
#include "ghostscript/ConversionSettings.h"
#include "toolkit/Thread.h"

#include <cstdint>
#include <string>

class FigureGhostscript;
class FigurePool;

class TCnvThread : public toolkit::Thread {
public:
    // settings: the run's own, read by nothing else from now on; hooks: what its commits let a
    // test see or choose.
    TCnvThread(ConversionView* view, ConversionSettings settings, pdfcommit::CommitHooks hooks = {});

    // How many figures a run with these settings converts at once.
    static int FiguresAtOnce(const ConversionSettings& settings);

    int FileIndex = 0;
    int FileTotal = 0;
    int ConvertedCount = 0;
    std::string WorkDir;       // the run's folder; empty when none could be made
    ConversionView* Dialog;    // the window the run happens in

protected:
    void Execute() override;
    void Finish() override { FinishRun(); }

private:
    void TakeTurn(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript);
    size_t ShowThrough(FigurePool& pool, size_t first, const FigureGhostscript& ghostscript);
    bool FollowSteps(FigurePool& pool, size_t index, const FigureGhostscript& ghostscript);

    // The steps run on the user-interface thread.
    void ShowFileStart(const std::string& epsPath);
    void ShowRewriteDone();
    void ShowGsDone();
    void ShowFileDone();
    // Hands the figure's outcome to the view, which shows a failed one's error message.
    void ReportError(size_t index, const FigureOutcome& outcome);
    void FinishRun();

    bool Cancelled() const;

    const ConversionSettings settings_;
    const pdfcommit::CommitHooks hooks_;
};
