// SPDX-License-Identifier: GPL-3.0-or-later
// The progress dialog on the offscreen platform: its design, its states, Cancel by the button,
// Esc, Enter and the frame, and a show while the last run is still finishing.
#include "tests/support/ConversionRun.h"
#include "convert/CnvThread.h"
#include "convert/ui/Convert.h"
#include "platform/Files.h"
#include "tests/convert/GsGate.h"
#include "tests/support/TempDir.h"
#include "toolkit/Desktop.h"
#include "toolkit/Thread.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testutil::ReadFile;
using testutil::TempDir;

namespace {

const std::string kHalfRed = ReadFile(std::string(VELLORA_TEST_DATA) + "/convert/halfred.eps");

std::vector<std::string> Ticks(const TCnvForm& form)
{
    std::vector<std::string> ticks;
    for (int i = 0; i < form.CheckListBox1->count(); ++i)
        ticks.push_back(form.CheckListBox1->item(i)->text().toStdString() +
                        (form.CheckListBox1->item(i)->checkState() == Qt::Checked ? " x" : " -"));
    return ticks;
}

void ExpectResetState(const TCnvForm& form)
{
    EXPECT_EQ("", form.Edit1->text().toStdString());
    EXPECT_EQ(std::vector<std::string>({"Creating temporary eps file -", "Converting -", "Done -"}), Ticks(form));
    EXPECT_TRUE(form.CheckListBox1->selectedItems().isEmpty());
    EXPECT_EQ(0, form.Gauge->value());
    EXPECT_EQ("0 file(s) converted out of 0", form.labStatus->text().toStdString());
}

class Dialog : public ::testing::Test {
protected:
    void SetUp() override { settings_.program = gate_.Executable(); }
    void TearDown() override
    {
        gate_.Open();
        form_.WaitForRun();
    }
    TempDir dir_;
    testutil::GsGate gate_;
    TCnvForm form_;
    ConversionSettings settings_ = testutil::RealGsConversion();
};

TEST_F(Dialog, DesignedControls)
{
    EXPECT_EQ("Converting ...", form_.windowTitle().toStdString());
    EXPECT_EQ(QSize(402, 123), form_.size());
    EXPECT_FALSE(form_.Running);
    EXPECT_FALSE(form_.Cancelled);
    EXPECT_TRUE(form_.Files().empty());
    EXPECT_EQ(QRect(32, 4, 361, 21), form_.Edit1->geometry());
    EXPECT_TRUE(form_.Edit1->isReadOnly());
    EXPECT_EQ("Edit1", form_.Edit1->text().toStdString());
    // The list keeps its place and height and grows only as far as its widest step needs.
    const QRect steps = form_.CheckListBox1->geometry();
    EXPECT_EQ(QRect(32, 40, steps.width(), 45), steps);
    EXPECT_GE(steps.width(), 153);
    EXPECT_LT(steps.right(), form_.Button1->x());
    QListWidget natural;   // the same steps laid out at their natural width
    for (int i = 0; i < form_.CheckListBox1->count(); ++i)
        (new QListWidgetItem(form_.CheckListBox1->item(i)->text(), &natural))->setCheckState(Qt::Unchecked);
    EXPECT_GE(form_.CheckListBox1->contentsRect().width(), natural.sizeHintForColumn(0))
        << "no step's caption is cut";
    EXPECT_FALSE(form_.CheckListBox1->isEnabled());
    EXPECT_EQ(Qt::NoFocus, form_.CheckListBox1->focusPolicy());
    EXPECT_EQ(QRect(288, 48, 107, 25), form_.Button1->geometry());
    EXPECT_EQ("&Cancel", form_.Button1->text().toStdString());
    EXPECT_TRUE(form_.Button1->isDefault());
    EXPECT_EQ(form_.Button1, form_.CancelButton());
    EXPECT_EQ(QRect(0, 97, 402, 26), form_.Panel1->geometry());
    EXPECT_EQ(form_.Panel1, form_.Gauge->parentWidget());
    EXPECT_EQ(QRect(198, 4, 200, 18), form_.Gauge->geometry());
    EXPECT_EQ(0, form_.Gauge->minimum());
    EXPECT_EQ(100, form_.Gauge->maximum());
    EXPECT_EQ(QPoint(5, 5), form_.labStatus->pos());
    EXPECT_EQ(form_.Panel1, form_.labStatus->parentWidget());
    EXPECT_EQ("0 file(s) converted out of 0", form_.labStatus->text().toStdString());
    EXPECT_EQ(form_.labStatus->sizeHint().width(), form_.labStatus->width()) << "the caption is not clipped";
    EXPECT_EQ(std::vector<std::string>({"Creating temporary eps file -", "Converting -", "Done -"}), Ticks(form_));
}

// A show sets the designed width again, a run ends in the reset state, and the dialog shows
// that state at the next show until the new run's first file comes.
TEST_F(Dialog, RunEndsInTheResetStateShownAtTheNextShow)
{
    form_.Run({dir_.Write("a.eps", kHalfRed)}, testutil::RealGsConversion());
    EXPECT_FALSE(form_.Running);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_EQ(403, form_.width());
    EXPECT_EQ(QRect(0, 97, 403, 26), form_.Panel1->geometry());
    EXPECT_EQ(199, form_.Gauge->x()) << "the gauge keeps to the right edge";
    EXPECT_EQ(toolkit::Cursor::Default, toolkit::ScreenCursor());
    ExpectResetState(form_);
    EXPECT_TRUE(platform::FileExists(dir_ / "a.pdf"));

    // The next show, held at its first Ghostscript: the dialog shows the first file's start. The
    // figure's Ghostscript starts on a thread of the run's own, so the dialog's step may come a
    // moment after it: it comes while Ghostscript is held.
    const std::string b = dir_.Write("b.eps", kHalfRed);
    std::vector<std::string> during;
    toolkit::Cursor cursorDuring = toolkit::Cursor::Default;
    const auto timer = gate_.WhenStarted([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks(form_).front() == "Creating temporary eps file x"; }, 10000));
        during = Ticks(form_);
        during.push_back(form_.Edit1->text().toStdString());
        during.push_back(form_.labStatus->text().toStdString());
        cursorDuring = toolkit::ScreenCursor();
        gate_.Open();
    });
    form_.Run({b}, settings_);
    const std::vector<std::string> expected = {"Creating temporary eps file x", "Converting -", "Done -",
                                               dir_ / "b.eps", "0 file(s) converted out of 1"};
    EXPECT_EQ(expected, during);
    EXPECT_EQ(toolkit::Cursor::AppStart, cursorDuring);
    ExpectResetState(form_);
}

struct CancelWay {
    const char* name;
    std::function<void(TCnvForm&)> act;
};

// Esc, Enter and the frame all cancel as the button does: the dialog goes at once, the current
// file is finished without its PDF, and the next file is not started.
TEST(DialogCancel, EscEnterFrameAndButton)
{
    const CancelWay ways[] = {
        {"button", [](TCnvForm& f) { f.Button1->click(); }},
        {"Esc", [](TCnvForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Enter", [](TCnvForm& f) { QTest::keyClick(&f, Qt::Key_Return); }},
        {"frame", [](TCnvForm& f) { f.close(); }},
    };
    for (const CancelWay& way : ways) {
        SCOPED_TRACE(way.name);
        TempDir dir;
        testutil::GsGate gate;
        ConversionSettings settings = testutil::RealGsConversion();
        settings.program = gate.Executable();
        TCnvForm form;
        const auto timer = gate.WhenStarted([&] { way.act(form); });
        form.Run({dir.Write("one.eps", kHalfRed), dir.Write("two.eps", kHalfRed)}, settings);
        EXPECT_TRUE(form.Cancelled);
        EXPECT_TRUE(form.Running);
        EXPECT_FALSE(form.isVisible());
        gate.Open();
        form.WaitForRun();
        EXPECT_FALSE(form.Running);
        EXPECT_FALSE(platform::PathExists(dir / "one.pdf"));
        EXPECT_FALSE(platform::PathExists(dir / "two.pdf"));
        EXPECT_FALSE(platform::PathExists(dir / "vellora.tmp-of-eps"));
    }
}

// A show while the last run is still finishing starts no second worker; the running one closes
// the dialog when it ends.
TEST_F(Dialog, ShowWhileRunningStartsNothing)
{
    const auto timer = gate_.WhenStarted([&] { form_.Button1->click(); });
    form_.Run({dir_.Write("one.eps", kHalfRed), dir_.Write("two.eps", kHalfRed)}, settings_);
    ASSERT_TRUE(form_.Running);
    TCnvThread* const first = form_.Worker;
    bool sameWorker = false, shown = false;
    int live = 0;
    QTimer::singleShot(0, [&] {
        sameWorker = form_.Worker == first;
        shown = form_.isVisible();
        live = toolkit::Thread::LiveCount();
        gate_.Open();
    });
    const std::string late = dir_.Write("late.eps", kHalfRed);
    form_.Run({late}, settings_);
    EXPECT_TRUE(sameWorker);
    EXPECT_TRUE(shown);
    EXPECT_EQ(1, live);
    EXPECT_FALSE(form_.Running);
    EXPECT_FALSE(form_.isVisible());
    EXPECT_FALSE(platform::PathExists(dir_ / "two.pdf"));
    EXPECT_FALSE(platform::PathExists(dir_ / "late.pdf")) << "a list given while a run finishes is not taken";
    EXPECT_EQ(2u, form_.Files().size());
}

}  // namespace
