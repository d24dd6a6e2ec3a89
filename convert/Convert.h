// The "Converting ..." dialog: shows a conversion run's progress; its only command is Cancel.
#pragma once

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

class TCnvForm : public toolkit::TDialog {
public:
    explicit TCnvForm(QWidget* parent = nullptr);
    ~TCnvForm() override;   // a run still going is cancelled and waited for first

    bool Running = false;                  // user-interface thread only
    std::atomic<bool> Cancelled{false};
    TCnvThread* Worker = nullptr;          // meaningful only while Running
    std::vector<std::string> FileList;     // filled before ShowModal(); not changed while Running

    void ResetDialog();
    void ShowProgress(int percent);        // the gauge's value, painted with the step's other changes
    void CancelRun();                      // what Cancel does
    // While Running: serve the worker's calls until it ended; then run what waits for its end.
    void WaitForRun();
    // Runs action once the run has ended: at once when none is running, else on the event loop
    // right after the worker's end step (or in WaitForRun, whichever comes first).
    void WhenRunEnds(std::function<void()> action);
    void RunEnded();                       // the worker's end step has run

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
    void RunAfterRun();

    std::function<void()> afterRun_;
};

extern TCnvForm* CnvForm;
