// SPDX-License-Identifier: GPL-3.0-or-later
// The "Converting ..." dialog: shows a conversion run's progress; its only command is Cancel.
#pragma once

#include "convert/ConversionView.h"
#include "convert/PdfCommit.h"
#include "convert/RunRecord.h"
#include "ghostscript/ConversionSettings.h"
#include "toolkit/Form.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TCnvThread;

class TCnvForm : public toolkit::Form, public ConversionView {
public:
    explicit TCnvForm(QWidget* parent = nullptr);
    ~TCnvForm() override;   // a run still going is cancelled and waited for first

    bool Running = false;                  // user-interface thread only
    std::atomic<bool> Cancelled{false};
    TCnvThread* Worker = nullptr;          // meaningful only while Running
    int FailedCount = 0;                   // the files of the last run that failed
    RunRecord LastRun;                     // what the current or last run began, converted and said
    pdfcommit::CommitHooks Hooks;          // what the next run's commits let a test see or choose

    // Converts files with settings: shows the dialog, whose worker takes both. While an earlier
    // run is still finishing, the dialog only shows until that run closes it.
    int Run(std::vector<std::string> files, ConversionSettings settings);
    void ResetDialog();
    void ShowProgress(int percent);        // the gauge's value, painted with the step's other changes
    void ShowCounts(int converted, int total);
    void CancelRun();                      // what Cancel does
    // While Running: serve the worker's calls until it ended; then run what waits for its end.
    void WaitForRun();
    // Runs action once the run has ended: at once when none is running, else on the event loop
    // right after the worker's end step (or in WaitForRun, whichever comes first).
    void WhenRunEnds(std::function<void()> action);

    // What the worker shows and reads.
    const std::vector<std::string>& Files() const override { return FileList; }
    bool IsCancelled() const override { return Cancelled.load(); }
    void StartFile(const std::string& path, int percent, int converted, int total) override;
    void BeginStep(Step step) override;
    void EndStep(Step step) override;
    void EndFile(int percent, int converted, int total) override;
    void FigureDone(size_t index, const FigureOutcome& outcome) override;
    void EndRun() override;

    QLabel* Label1;
    QLineEdit* Edit1;
    QListWidget* CheckListBox1;
    QPushButton* Button1;
    QFrame* Panel1;
    QProgressBar* Gauge;
    QLabel* labStatus;

protected:
    void FormShow() override;
    void FormResize() override;
    bool FormClose() override;

private:
    void CreateControls();
    void Button1Click();
    void SelectStep(int row);   // -1: none
    void RunEnded();
    void RunAfterRun();

    std::function<void()> afterRun_;
    std::vector<std::string> FileList;     // the run's list; not changed while Running
    ConversionSettings settings_;          // the next run's settings
};

extern TCnvForm* CnvForm;
