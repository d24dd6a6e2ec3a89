// SPDX-License-Identifier: GPL-3.0-or-later
// One figure of a run on its way from its EPS to a checked PDF, in a folder of its own inside
// the run's private folder: nothing of it is seen by another figure, and the folder goes with it.
#pragma once

#include "check/BoxCheck.h"
#include "check/InkRun.h"
#include "convert/FigureOutcome.h"
#include "convert/FigurePdf.h"
#include "formats/EpsRewrite.h"
#include "convert/PdfCommit.h"
#include "ghostscript/FigureGhostscript.h"
#include "platform/OpenFiles.h"
#include "platform/WorkFolder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// What a run does with its figures' boxes: which box each page is, and the measure of each
// figure's ink, which checks the drawing against its box and gives the drawing's box; none when
// neither is wanted.
struct RunBoxes {
    BoxChoice box = BoxChoice::Declared;
    const preview::InkRun* ink = nullptr;
};

class FigureJob {
public:
    // How far the figure has come; a failed step goes straight to Converted with its code.
    enum class Stage { Waiting, Started, Rewritten, Converted };

    // pdfPath: where its PDF goes; folderName: the figure's own folder in the run's folder (not
    // open: there is none); hooks: its commit's, which outlive it; inputs: the files of the run,
    // which its PDF never replaces (none: its own EPS alone); boxes: what it does with its box.
    FigureJob(std::string epsPath, std::string pdfPath, const platform::WorkFolder& run, std::string folderName,
              const pdfcommit::CommitHooks& hooks, const pdfcommit::RunInputs* inputs = nullptr,
              RunBoxes boxes = {});
    ~FigureJob();
    FigureJob(const FigureJob&) = delete;
    FigureJob& operator=(const FigureJob&) = delete;

    // Reads the EPS and writes the figure's own page-sized EPS; false with Code() set when the
    // figure goes no further.
    bool Rewrite(const std::function<bool()>& cancelled);
    // Converts the rewritten EPS, its ink measured first where the run asks for it (the page
    // then becomes the drawing's box where that is the box chosen); the PDF counts when
    // Ghostscript ended cleanly and the program's own check finds one complete page of exactly
    // the figure's box.
    void Convert(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled);
    // Copies the checked PDF beside its final name, ahead of its turn, where that leaves nothing
    // behind; its attributes are the EPS's with preserve, else the plain archive bit. Then what the
    // figure's folder holds goes (the run's folder may be in memory), unless the PDF there is
    // still to be committed at its turn.
    void PrepareCommit(bool preserve);
    // Puts the PDF in place when the figure came through its steps, and tells what came of it:
    // the one place a figure's PDF is committed.
    FigureOutcome Finish(bool preserve);
    // Everything the figure had in its folder goes, its PDF included.
    void Release();
    // The figure goes no further, for this reason.
    void Fail(int code);
    // Whether the EPS is no longer the file the figure read (it went, came, or was replaced).
    bool EpsChanged() const;
    // Both steps again, from the EPS as it is now.
    void Redo(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled);

    // Whether the figure's EPS was rewritten for its Ghostscript.
    bool WasRewritten() const
    {
        return code_ == cnv::kOk || code_ == cnv::kGsFailed || code_ == cnv::kPageNotBox ||
               code_ == cnv::kGsTimedOut || code_ == cnv::kDrawsNothing || code_ == cnv::kBoxNotMeasured;
    }
    const std::string& EpsPath() const { return epsPath_; }
    const std::string& PdfPath() const { return pdfPath_; }
    uint32_t SavedAttributes() const { return savedAttributes_; }
    const platform::FileIdentity& EpsIdentity() const { return epsIdentity_; }
    int32_t BoxLeft = 0, BoxBottom = 0, BoxRight = 0, BoxTop = 0;

private:
    bool Failed(int code);
    bool RewriteFrom(platform::File& eps, const std::function<bool()>& cancelled, const PageBox* page);
    bool MeasureFirst(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled);
    preview::Ink MeasureInk(const std::function<bool()>& cancelled) const;
    void ConvertOnly(const FigureGhostscript& ghostscript, const std::function<bool()>& cancelled);
    bool TakeDrawingsBox(const preview::Ink& ink, const std::function<bool()>& cancelled);
    bool Commit(bool preserve);
    uint32_t CommitAttributes(bool preserve) const;
    pdfcommit::Kept Kept() const { return {epsIdentity_, inputs_}; }

    const std::string epsPath_;
    const std::string pdfPath_;
    const platform::WorkFolder& run_;
    const std::string folderName_;
    const pdfcommit::CommitHooks& hooks_;
    const pdfcommit::RunInputs* const inputs_;
    const RunBoxes boxes_;
    std::string folder_;
    std::string tempEpsPath_;
    std::string workPdfPath_;
    uint32_t savedAttributes_ = 0;
    platform::FileIdentity epsIdentity_;
    int64_t epsSize_ = -1;
    std::atomic<int> code_{0};   // read on the dialog's turn while a later step may still run
    FigurePdf pdf_;
    std::string gsError_;
    std::string writeError_;
    int timeLimitSeconds_ = 0;
    pdfcommit::PreparedPdf prepared_;
    PageBox page_;                 // the page its rewrite gave it
    bool boxChecked_ = false;
    preview::BoxCheck box_;
};
