// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/ui/Convert.h"
#include "convert/CnvThread.h"
#include "convert/RunMessages.h"
#include "toolkit/Thread.h"
#include "toolkit/Desktop.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Text.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

TCnvForm* CnvForm = nullptr;

namespace {

constexpr int kClientWidth = 402;
constexpr int kClientHeight = 123;
constexpr int kPanelHeight = 26;
constexpr int kGaugeRightGap = kClientWidth - 198;   // the gauge keeps its distance to the right edge
// The captions of the steps, in the order of ConversionView::Step.
const char* const kSteps[] = {"Creating temporary eps file", "Converting", "Done"};
constexpr int kStepHeight = 13;
constexpr int kStepsFrame = 6;   // the list's border above and below its rows
const char* const kNoStatus = "0 file(s) converted out of 0";

}  // namespace

TCnvForm::TCnvForm(QWidget* parent)
    : Form(parent)
{
    setWindowTitle("Converting ...");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    CreateControls();
    move(61, 416);
    setFixedSize(kClientWidth, kClientHeight);
}

TCnvForm::~TCnvForm()
{
    afterRun_ = nullptr;   // whoever asked for it is going too
    // The worker reads the list and writes the controls until its end step has run.
    if (Running) {
        Cancelled = true;
        WaitForRun();
    }
}

namespace {

// The steps' captions are never cut: like a label, the list grows to its widest caption, as
// the style lays out a check box and text.
void FitSteps(QListWidget* list)
{
    const int needed = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (needed > list->width())
        list->resize(needed, list->height());
}

}  // namespace

void TCnvForm::CreateControls()
{
    Button1 = new QPushButton("&Cancel", this);
    Button1->setGeometry(288, 48, 107, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    SetDefaultButton(Button1);
    SetCancelButton(Button1);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setGeometry(32, 40, 153, 0);
    CheckListBox1->setEnabled(false);
    CheckListBox1->setFocusPolicy(Qt::NoFocus);
    for (const char* step : kSteps) {
        auto* item = new QListWidgetItem(step, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // As many rows as there are steps, as wide as the widest caption needs.
    CheckListBox1->resize(CheckListBox1->width(), CheckListBox1->count() * kStepHeight + kStepsFrame);
    FitSteps(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setSizeHint(QSize(0, kStepHeight));

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);

    Gauge = new QProgressBar(Panel1);
    Gauge->setGeometry(198, 4, 200, 18);
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setTextVisible(true);
    QPalette blue = Gauge->palette();
    blue.setColor(QPalette::Highlight, Qt::blue);
    Gauge->setPalette(blue);

    labStatus = new QLabel(kNoStatus, Panel1);
    labStatus->move(5, 5);
    labStatus->adjustSize();

    Label1 = new QLabel("File:", this);
    Label1->setGeometry(8, 8, 19, 13);
    toolkit::FitCaption(Label1);

    Edit1 = new QLineEdit("Edit1", this);
    Edit1->setGeometry(32, 4, 361, 21);
    Edit1->setReadOnly(true);
    QPalette menu = Edit1->palette();
    menu.setColor(QPalette::Base, menu.color(QPalette::Window));
    Edit1->setPalette(menu);

    setTabOrder(Button1, CheckListBox1);
    setTabOrder(CheckListBox1, Panel1);
    setTabOrder(Panel1, Edit1);
    Button1->setFocus();
}

void TCnvForm::ResetDialog()
{
    Edit1->clear();
    CheckListBox1->clearSelection();
    CheckListBox1->setCurrentRow(-1);
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    ShowProgress(0);
    labStatus->setText(kNoStatus);
    update();
}

void TCnvForm::ShowProgress(int percent)
{
    // The bar would repaint at once on every change; with its updates held, the repaint joins
    // the rest of the step's changes in one paint from the event loop.
    Gauge->setUpdatesEnabled(false);
    Gauge->setValue(percent);
    Gauge->setUpdatesEnabled(true);
}

void TCnvForm::ShowCounts(int converted, int total)
{
    labStatus->setText(QString::number(converted) + " file(s) converted out of " + QString::number(total));
    toolkit::FitCaption(labStatus);
}

void TCnvForm::SelectStep(int row)
{
    CheckListBox1->clearSelection();
    CheckListBox1->setCurrentRow(row);
    if (row >= 0)
        CheckListBox1->item(row)->setSelected(true);
}

void TCnvForm::StartFile(const std::string& path, int percent, int converted, int total)
{
    LastRun.NoteStarted(path);
    ResetDialog();
    BeginStep(Step::CreatingTemp);
    Edit1->setText(toolkit::PathToQt(path));
    ShowProgress(percent);
    ShowCounts(converted, total);
}

void TCnvForm::BeginStep(Step step)
{
    SelectStep(static_cast<int>(step));
}

void TCnvForm::EndStep(Step step)
{
    CheckListBox1->item(static_cast<int>(step))->setCheckState(Qt::Checked);
}

void TCnvForm::EndFile(int percent, int converted, int total)
{
    EndStep(Step::Done);
    SelectStep(-1);
    ShowProgress(percent);
    ShowCounts(converted, total);
}

void TCnvForm::FigureDone(size_t /*index*/, const FigureOutcome& outcome)
{
    LastRun.NoteOutcome(outcome);
    if (outcome.Converted())
        return;
    ++FailedCount;   // the worker reports each failed file once
    toolkit::MessageDlg(toolkit::MsgKind::Error, FigureMessage(outcome));
}

void TCnvForm::EndRun()
{
    ResetDialog();
    toolkit::SetScreenCursor(toolkit::Cursor::Default);
    Running = false;
    Worker = nullptr;
    CloseWithResult(QDialog::Rejected);
    RunEnded();
}

int TCnvForm::Run(std::vector<std::string> files, ConversionSettings settings)
{
    // The worker of a run still finishing reads the list until its end step.
    if (!Running) {
        FileList = std::move(files);
        settings_ = std::move(settings);
    }
    return ShowModal();
}

void TCnvForm::CancelRun()
{
    Cancelled = true;
    if (isVisible())
        CloseWithResult(QDialog::Rejected);
}

void TCnvForm::WaitForRun()
{
    toolkit::Thread::ServeUntil([this] { return !Running; });
    RunAfterRun();
}

void TCnvForm::WhenRunEnds(std::function<void()> action)
{
    afterRun_ = std::move(action);
    if (!Running)
        RunAfterRun();
}

void TCnvForm::RunEnded()
{
    // Not inside the end step itself: the worker waits for that step, and what runs after the
    // run may close the program, which waits for the worker.
    if (afterRun_)
        QMetaObject::invokeMethod(this, [this] { RunAfterRun(); }, Qt::QueuedConnection);
}

void TCnvForm::RunAfterRun()
{
    if (!afterRun_)
        return;
    const std::function<void()> action = std::move(afterRun_);
    afterRun_ = nullptr;
    action();
}

void TCnvForm::Button1Click()
{
    CancelRun();
}

void TCnvForm::FormShow()
{
    if (Running)
        return;   // the last run's worker is still finishing; it closes the dialog
    setFixedSize(Button1->x() + Button1->width() + 8, kClientHeight);
    Button1->setFocus();
    toolkit::SetScreenCursor(toolkit::Cursor::AppStart);
    Worker = new TCnvThread(this, settings_, Hooks);
    LastRun.Clear();
    Cancelled = false;
    FailedCount = 0;
    Running = true;
    Worker->Start();
}

void TCnvForm::FormResize()
{
    Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    Gauge->move(Panel1->width() - kGaugeRightGap, Gauge->y());
}

bool TCnvForm::FormClose()
{
    // A close by the frame while a run goes on counts as Cancel: a run must not go on behind
    // a window the user has dismissed.
    if (Running)
        Cancelled = true;
    return true;
}
