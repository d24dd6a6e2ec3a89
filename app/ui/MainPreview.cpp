// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the Preview window: opening it on the selected entry, letting it
// follow the selection, and what a run's end tells it and the status bar.
#include "app/ui/main.h"

#include "app/EpsList.h"
#include "config/Settings.h"
#include "convert/RunMessages.h"
#include "convert/ui/Convert.h"
#include "preview/ui/Preview.h"
#include "toolkit/Text.h"
#include "toolkit/ScreenPlace.h"

#include <QStatusBar>

namespace {

// The Ghostscript the preview draws with: the one a run would choose, told without starting a
// Ghostscript, so that following the selection costs none.
std::string PreviewProgram()
{
    return FindGhostscript(config::GsCandidatesOf(Settings));
}

}  // namespace

void TMainForm::ShowPreview()
{
    const int selected = SelectedIndex();
    if (selected < 0)
        return;
    if (!preview_) {
        preview_ = new PreviewWindow(this);   // a window of its own, going with this one
        preview_->ConvertWithDrawingsBox = [this](const std::string& path) { ConvertWithDrawingsBox(path); };
    }
    preview_->ShowFigure(files_->Path(selected), PreviewProgram());
    if (!preview_->isVisible())
        toolkit::PlaceOnScreenOf(*preview_, *this);
    preview_->show();
    preview_->raise();
}

void TMainForm::PreviewFollowsSelection()
{
    const int selected = SelectedIndex();
    if (preview_ && preview_->isVisible() && selected >= 0 && files_->Path(selected) != preview_->FigurePath())
        preview_->ShowFigure(files_->Path(selected), PreviewProgram());
}

// How many the run converted and how many failed, also when none did.
void TMainForm::ShowRunSummary()
{
    const RunRecord& run = CnvForm->LastRun;
    StatusBar->showMessage(toolkit::ToQt(
        RunSummaryText(run.ConvertedCount(), CnvForm->FailedCount, run.CutCount(), CnvForm->Cancelled.load())));
    // The PDFs the run wrote are on disk now.
    if (preview_ && preview_->isVisible() && SelectedIndex() >= 0)
        preview_->ShowFigure(files_->Path(SelectedIndex()), PreviewProgram());
}
