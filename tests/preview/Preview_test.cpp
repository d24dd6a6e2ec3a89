// SPDX-License-Identifier: GPL-3.0-or-later
// The Preview window offscreen with the real Ghostscript: opened from the main window's list,
// following the selection, its two sides, the box check, the zoom, and a long list.
#include "app/EpsList.h"
#include "app/ui/main.h"
#include "config/Settings.h"
#include "convert/ui/Convert.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "preview/DrawingThread.h"
#include "preview/ui/PicturePane.h"
#include "preview/ui/Preview.h"
#include "tests/preview/PreviewFigures.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "toolkit/Desktop.h"
#include "toolkit/Text.h"
#include "toolkit/Thread.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using previewtest::Eps;
using previewtest::RedRect;

namespace {

constexpr int kDrawingTimeoutMs = 30000;

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Settings;
        Settings.GsOnPath = false;
        Settings.GsExecutable = testutil::RealGs();
        QApplication::setQuitOnLastWindowClosed(false);
        form = std::make_unique<TMainForm>();
        form->FirstShow = false;
        MainForm = form.get();
    }
    void TearDown() override
    {
        toolkit::Thread::WaitForAll();
        form.reset();
        MainForm = nullptr;
        Settings = saved_;
    }
    void List(const std::vector<std::string>& paths)
    {
        for (const std::string& p : paths)
            form->AddFile(p);
        form->RefreshListInfo();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QRect EntryRect(int i) const
    {
        return form->CheckListBox1->visualRect(form->Files().index(i));
    }
    bool WaitForDrawings() const
    {
        return QTest::qWaitFor([this] { return form->Preview() && !form->Preview()->Drawing(); }, kDrawingTimeoutMs);
    }
    std::string Title() const { return toolkit::FromQt(form->Preview()->windowTitle()); }
    std::string PdfText() const { return toolkit::FromQt(form->Preview()->PdfPane->Text()); }
    std::string CheckText() const { return toolkit::FromQt(form->Preview()->CheckLabel->text()); }

    testutil::TempDir dir;
    std::unique_ptr<TMainForm> form;

private:
    SettingsRecord saved_;
};

// The progress dialog a run of the main window's shows, and no beep, while it lives.
class RunDialog {
public:
    RunDialog() : form_(std::make_unique<TCnvForm>())
    {
        CnvForm = form_.get();
        toolkit::SetBeepHook([] {});
    }
    ~RunDialog()
    {
        toolkit::SetBeepHook({});
        CnvForm = nullptr;
    }
    RunDialog(const RunDialog&) = delete;
    RunDialog& operator=(const RunDialog&) = delete;

private:
    std::unique_ptr<TCnvForm> form_;
};

}  // namespace

TEST_F(PreviewTest, ADoubleClickOpensThePreviewOfTheEntry)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    const std::string b = dir.Write("b.eps", Eps("0 0 80 80", RedRect(10, 10, 20, 20)));
    List({a, b});
    QWidget* viewport = form->CheckListBox1->viewport();
    // A double click comes after the click that selects the entry.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, EntryRect(1).center());
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, EntryRect(1).center());
    ASSERT_NE(form->Preview(), nullptr);
    EXPECT_TRUE(form->Preview()->isVisible());
    EXPECT_TRUE(form->Preview()->isWindow()) << "a window of its own";
    EXPECT_EQ(Title(), "Preview - b.eps");
    ASSERT_TRUE(WaitForDrawings());
    EXPECT_TRUE(form->Preview()->FigurePane->HasPicture());
    EXPECT_EQ(PdfText(), "No PDF yet");
    EXPECT_EQ(toolkit::FromQt(form->Preview()->BoxLabel->text()), "Box: 80 \u00d7 80 pt (blue outline)");
    EXPECT_EQ(CheckText(), "b.eps: the drawing lies within its box");
}

TEST_F(PreviewTest, F3OpensThePreviewAndSpaceStillTicks)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    List({a});
    form->CheckListBox1->setFocus();
    QTest::keyClick(form->CheckListBox1, Qt::Key_Space);
    EXPECT_TRUE(form->EntryChecked(0));
    EXPECT_EQ(form->Preview(), nullptr) << "Space only ticks";
    QTest::keyClick(form->CheckListBox1, Qt::Key_F3);
    ASSERT_NE(form->Preview(), nullptr);
    EXPECT_EQ(Title(), "Preview - a.eps");
    EXPECT_TRUE(form->EntryChecked(0));
    ASSERT_TRUE(WaitForDrawings());
}

// Wherever the main window stands, the Preview opens over its middle as far as the screen lets
// it, with its whole frame on that window's screen, its title bar too (centred over the main window
// at its first place, it used to open partly above the screen, out of reach of the mouse), and
// opens again where the user left it.
TEST_F(PreviewTest, ThePreviewOpensFullyOnTheMainWindowsScreen)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    List({a});
    const QRect screen = form->screen()->availableGeometry();
    const QPoint middle = screen.center() - QPoint(form->width() / 2, form->height() / 2);
    for (const QPoint at : {form->pos(), middle, QPoint(screen.left(), screen.top()),
                            QPoint(screen.right() - 60, screen.bottom() - 40)}) {
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        // A main window of its own each time: the Preview's first opening.
        toolkit::Thread::WaitForAll();
        form = std::make_unique<TMainForm>();
        form->FirstShow = false;
        MainForm = form.get();
        List({a});
        form->move(at);
        form->SelectIndex(0);
        form->ShowPreview();
        PreviewWindow* preview = form->Preview();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        const QRect frame = preview->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (at == middle) {
            const QPoint offCentre = preview->geometry().center() - form->geometry().center();
            EXPECT_LE(offCentre.manhattanLength(), 1) << "over the main window's middle, where the screen has room";
        }
        ASSERT_TRUE(WaitForDrawings());
    }
    PreviewWindow* preview = form->Preview();
    preview->close();
    preview->move(screen.left() + 30, screen.top() + 20);
    const QRect chosen = preview->geometry();
    form->ShowPreview();
    EXPECT_EQ(chosen, preview->geometry()) << "where the user left it";
    ASSERT_TRUE(WaitForDrawings());
}

TEST_F(PreviewTest, ThePreviewFollowsTheSelectionAndShowsBothSidesAtOneScale)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    const std::string b = dir.Write("b.eps", Eps("20 20 120 70", RedRect(8, 30, 50, 43)));
    dir.Write("b.pdf", testutil::ReadFile(a));   // replaced below by a real one
    ASSERT_EQ(platform::RunProcess({testutil::RealGs(), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                    "-dDEVICEWIDTHPOINTS=100", "-dDEVICEHEIGHTPOINTS=50", "-dFIXEDMEDIA",
                                    "-sOutputFile=" + dir / "b.pdf", a}),
              0);
    List({a, b});
    form->SelectIndex(0);
    form->ShowPreview();
    ASSERT_TRUE(WaitForDrawings());
    EXPECT_FALSE(form->Preview()->FigurePane->InkOutline()) << "ink inside its box";
    form->SelectIndex(1);
    EXPECT_EQ(Title(), "Preview - b.eps");
    ASSERT_TRUE(WaitForDrawings());
    PreviewWindow* preview = form->Preview();
    EXPECT_EQ(CheckText(), "b.eps: the drawing extends past its box: left 12 pt, top 3 pt (dashed red outline: the ink)");
    EXPECT_EQ(toolkit::FromQt(preview->PageLabel->text()), "PDF page: 100 \u00d7 50 pt");
    ASSERT_TRUE(preview->PdfPane->HasPicture());
    ASSERT_TRUE(preview->FigurePane->InkOutline());
    EXPECT_NEAR(preview->FigurePane->InkOutline()->left, -12, 0.2);
    EXPECT_NEAR(preview->FigurePane->InkOutline()->top, 53, 0.2);
    // One point is as long on both sides.
    const QPointF f0 = preview->FigurePane->Place(0, 0), f1 = preview->FigurePane->Place(100, 0);
    const QPointF p0 = preview->PdfPane->Place(0, 0), p1 = preview->PdfPane->Place(100, 0);
    EXPECT_NEAR(f1.x() - f0.x(), p1.x() - p0.x(), 0.01);
    EXPECT_NEAR(f1.x() - f0.x(), 100 * preview->Scale(), 0.01);
}

TEST_F(PreviewTest, AFigureGhostscriptCannotDrawShowsItsError)
{
    const std::string bad = dir.Write("bad.eps", Eps("0 0 50 50", "1 2 nosuchoperator"));
    List({bad});
    form->ShowPreview();
    ASSERT_TRUE(WaitForDrawings());
    const std::string shown = toolkit::FromQt(form->Preview()->FigurePane->Text());
    EXPECT_NE(shown.find("Error: /undefined in nosuchoperator"), std::string::npos) << shown;
    EXPECT_NE(CheckText().find("bad.eps: the box could not be checked"), std::string::npos) << CheckText();
}

TEST_F(PreviewTest, TheWheelZoomsBothSidesAndCtrl0FitsAgain)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    List({a});
    form->ShowPreview();
    ASSERT_TRUE(WaitForDrawings());
    PreviewWindow* preview = form->Preview();
    const double fitted = preview->Scale();
    QWidget* viewport = preview->FigureScroll->viewport();
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_NEAR(preview->Scale(), fitted * 1.25, 1e-9);
    preview->resize(preview->width() + 100, preview->height());
    EXPECT_NEAR(preview->Scale(), fitted * 1.25, 1e-9) << "a zoom stays when the window changes";
    preview->activateWindow();
    QTest::keyClick(preview, Qt::Key_0, Qt::ControlModifier);
    EXPECT_GT(preview->Scale(), fitted) << "fitted to the wider window";
    const QSize picture = preview->FigurePane->minimumSize();
    EXPECT_LE(picture.width(), preview->FigureScroll->maximumViewportSize().width());
    const double refitted = preview->Scale();
    preview->ZoomBy(2);
    preview->ShowFigure(a, testutil::RealGs());
    ASSERT_TRUE(WaitForDrawings());
    EXPECT_NEAR(preview->Scale(), refitted, 1e-9) << "the next figure comes fitted";
}

namespace {

// A PDF of the given page size at path, written beside it first and put in place in one step,
// as a conversion puts it.
void WritePdf(const testutil::TempDir& dir, const std::string& path, int width, int height)
{
    const std::string eps = dir.Write("page.eps", Eps("0 0 " + std::to_string(width) + " " + std::to_string(height),
                                                      RedRect(0, 0, width / 2, height / 2)));
    const std::string working = dir / "page.pdf";
    ASSERT_EQ(platform::RunProcess({testutil::RealGs(), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                    "-dDEVICEWIDTHPOINTS=" + std::to_string(width),
                                    "-dDEVICEHEIGHTPOINTS=" + std::to_string(height), "-dFIXEDMEDIA",
                                    "-sOutputFile=" + working, eps}),
              0);
    ASSERT_TRUE(platform::RenameReplacing(working, path));
}

QWheelEvent WheelAt(QWidget* viewport, QPointF at, int delta)
{
    return QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

}  // namespace

// The wheel zooms about the point under the pointer, which stays there, on the PDF's side too;
// Ctrl+1 shows one screen pixel per point.
TEST_F(PreviewTest, TheWheelZoomsAboutThePointUnderThePointerAndCtrl1ShowsActualSize)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    WritePdf(dir, dir / "a.pdf", 100, 50);
    List({a});
    form->ShowPreview();
    ASSERT_TRUE(WaitForDrawings());
    PreviewWindow* preview = form->Preview();
    ASSERT_TRUE(preview->PdfPane->HasPicture());
    // Large enough to scroll both ways on both sides, wherever the pointer is.
    preview->ZoomBy(8);
    QWidget* viewport = preview->FigureScroll->viewport();
    ASSERT_GT(preview->PdfPane->height(), preview->PdfScroll->viewport()->height());
    const QPoint at(viewport->width() / 3, viewport->height() * 2 / 3);   // off the middle
    const auto shownAt = [&](PicturePane* pane) {
        QScrollArea* scroll = pane == preview->FigurePane ? preview->FigureScroll : preview->PdfScroll;
        return pane->PointAt(pane->mapFrom(scroll->viewport(), at));
    };
    for (int delta : {120, 120, -120, -120, -120}) {
        const QPointF under = shownAt(preview->FigurePane);
        const double before = preview->Scale();
        QWheelEvent wheel = WheelAt(viewport, at, delta);
        QApplication::sendEvent(viewport, &wheel);
        ASSERT_NEAR(preview->Scale(), before * (delta > 0 ? 1.25 : 0.8), 1e-9);
        SCOPED_TRACE(preview->Scale());
        const double pixel = 1 / preview->Scale();   // a screen pixel, in points
        for (PicturePane* pane : {preview->FigurePane, preview->PdfPane}) {
            const QPointF now = shownAt(pane);
            EXPECT_NEAR(under.x(), now.x(), pixel);
            EXPECT_NEAR(under.y(), now.y(), pixel);
        }
    }

    preview->activateWindow();
    QTest::keyClick(preview, Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(1, preview->Scale());
    EXPECT_EQ("100%", toolkit::FromQt(preview->ZoomLabel->text()));
    EXPECT_EQ(preview->FitButton->y(), preview->ActualSizeButton->y()) << "beside Fit";
    preview->FitButton->click();
    preview->ActualSizeButton->click();
    EXPECT_DOUBLE_EQ(1, preview->Scale());
}

// The PDF's side shows the PDF as it is on disk now: one that comes, changes or goes is drawn again.
TEST_F(PreviewTest, ThePdfSideFollowsThePdfOnDisk)
{
    const std::string a = dir.Write("a.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    const std::string pdf = dir / "a.pdf";
    List({a});
    form->ShowPreview();
    ASSERT_TRUE(WaitForDrawings());
    PreviewWindow* preview = form->Preview();
    ASSERT_EQ(PdfText(), "No PDF yet");
    const auto page = [&] { return toolkit::FromQt(preview->PageLabel->text()); };

    WritePdf(dir, pdf, 100, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->PdfPane->HasPicture(); }, kDrawingTimeoutMs));
    EXPECT_EQ(page(), "PDF page: 100 \u00d7 50 pt");
    WritePdf(dir, pdf, 60, 40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page() == "PDF page: 60 \u00d7 40 pt"; }, kDrawingTimeoutMs)) << page();
    platform::DeleteFile(pdf);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PdfText() == "No PDF yet"; }, kDrawingTimeoutMs)) << PdfText();
}

TEST_F(PreviewTest, ALongListStaysResponsiveWithOneDrawingPerSide)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i)
        paths.push_back(dir.Write("f" + std::to_string(i) + ".eps", Eps("0 0 40 40", RedRect(5, 5, 10, 10))));
    List(paths);
    form->ShowPreview();
    DrawingThread::Counts& counts = form->Preview()->Counts();
    counts.ResetPeak();
    for (int i = 1; i <= 60; ++i) {
        form->SelectIndex(i);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Title(), "Preview - f60.eps");
    ASSERT_TRUE(WaitForDrawings());
    EXPECT_LE(counts.PeakInFlight(DrawingThread::Side::Figure), 1);
    EXPECT_LE(counts.PeakInFlight(DrawingThread::Side::Pdf), 1);
    EXPECT_TRUE(form->Preview()->FigurePane->HasPicture()) << toolkit::FromQt(form->Preview()->FigurePane->Text());
    EXPECT_EQ(CheckText(), "f60.eps: the drawing lies within its box");
}

// Following the selection starts no Ghostscript to see whether the configured one starts (the
// window asks that once for a Convert): only the drawings' Ghostscripts run, the configured one.
TEST_F(PreviewTest, FollowingTheSelectionStartsNoGhostscriptToSeeWhetherItStarts)
{
    const std::string starts = dir / "starts";
    Settings.GsExecutable = dir.WriteStandIn("wrapper", "note-last " + starts + "\nrelay-gs\n");
    std::vector<std::string> figures;
    for (const char* name : {"a.eps", "b.eps", "c.eps"})
        figures.push_back(dir.Write(name, Eps("0 0 40 40", RedRect(5, 5, 10, 10))));
    List(figures);
    form->ShowPreview();
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(WaitForDrawings());
        form->SelectIndex(i);
    }
    ASSERT_TRUE(WaitForDrawings());
    EXPECT_TRUE(form->Preview()->FigurePane->HasPicture()) << toolkit::FromQt(form->Preview()->FigurePane->Text());
    const std::string noted = testutil::ReadFile(starts);
    EXPECT_NE(std::string::npos, noted.find("\n")) << "the drawings ran the configured Ghostscript";
    EXPECT_EQ(std::string::npos, ("\n" + noted).find("\n-dBATCH\n")) << noted;
}

// After a run the status bar counts what it converted, failed and cut; the failed figure and the
// one whose drawing passes its box stay listed, each saying so in its tooltip, the Preview one key
// (F3) away.
TEST_F(PreviewTest, AfterARunTheFailedAndTheCutFiguresStayToBePreviewedAndTheirCountShows)
{
    const RunDialog run;
    const std::string good = dir.Write("good.eps", Eps("0 0 100 50", RedRect(10, 10, 20, 20)));
    const std::string bad = dir.Write("bad.eps", Eps("0 0 50 50", "1 2 nosuchoperator"));
    const std::string past = dir.Write("past.eps", Eps("20 20 120 70", RedRect(8, 30, 50, 43)));
    List({good, bad, past});
    testutil::ScriptedDialogs dialogs;
    const std::string message =
        "Ghostscript could not convert the file:\r\r" + bad + "\r\rError: /undefined in nosuchoperator";
    dialogs.ExpectMessage(toolkit::MsgKind::Error, message, toolkit::MsgResult::Ok);
    form->ConvertAll();
    toolkit::Thread::WaitForAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(toolkit::FromQt(form->StatusBar->currentMessage()), "2 converted (1 draws past its box), 1 failed");
    ASSERT_EQ(form->EntryCount(), 2) << "the converted figure inside its box leaves the list";
    EXPECT_EQ(form->EntryPath(0), bad);
    EXPECT_EQ(form->EntryPath(1), past);
    EXPECT_TRUE(platform::FileExists(platform::ChangeFileExt(past, ".pdf"))) << "the cut figure is converted";
    const auto tooltip = [this](int i) {
        return toolkit::FromQt(form->Files().data(form->Files().index(i), Qt::ToolTipRole).toString());
    };
    EXPECT_EQ(tooltip(0), "Ghostscript could not convert the file:\n\n" + bad + "\n\nError: /undefined in nosuchoperator");
    EXPECT_EQ(tooltip(1), "The drawing extends past its box: left 12 pt, top 3 pt; the PDF cuts it off. F3 shows it in "
                          "the Preview.");
    form->SelectIndex(1);
    QTest::keyClick(form->CheckListBox1, Qt::Key_F3);
    ASSERT_TRUE(WaitForDrawings());
    EXPECT_EQ(Title(), "Preview - past.eps");
    EXPECT_EQ(CheckText(), "past.eps: the drawing extends past its box: left 12 pt, top 3 pt (dashed red outline: the ink)");

    // The next run says what it found: a figure mended since fails no more, and none is cut.
    dir.Write("bad.eps", Eps("0 0 50 50", RedRect(10, 10, 20, 20)));
    dir.Write("past.eps", Eps("20 20 120 70", RedRect(30, 30, 50, 20)));
    form->ConvertAll();
    toolkit::Thread::WaitForAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(toolkit::FromQt(form->StatusBar->currentMessage()), "2 converted");
    EXPECT_EQ(form->EntryCount(), 0);
}

// checkbox=off: the window checks no drawing, and a figure cut by its box leaves the list as any
// converted one does.
TEST_F(PreviewTest, WithTheBoxCheckOffACutFigureLeavesTheListUnsaid)
{
    const RunDialog run;
    Settings.CheckBox = false;
    List({dir.Write("past.eps", Eps("20 20 120 70", RedRect(8, 30, 50, 43)))});
    form->ConvertAll();
    toolkit::Thread::WaitForAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(toolkit::FromQt(form->StatusBar->currentMessage()), "1 converted");
    EXPECT_EQ(form->EntryCount(), 0);
}

// "Convert with the drawing's box" is offered for a figure whose drawing passes its box or lies well
// inside it, and for no other; it converts the figure shown onto its drawing's box, which takes it
// off the list, and leaves the rest of the list as it was.
TEST_F(PreviewTest, ThePreviewConvertsAFigureWithItsDrawingsBox)
{
    const RunDialog run;
    const std::string tight = dir.Write("tight.eps", Eps("0 0 40 40", RedRect(1, 1, 38, 38)));
    const std::string roomy = dir.Write("roomy.eps", Eps("0 0 200 100", RedRect(50, 20, 40, 30)));
    const std::string past = dir.Write("past.eps", Eps("0 0 100 50", RedRect(-5, 10, 30, 20)));
    const std::string other = dir.Write("other.eps", Eps("0 0 50 50", "1 2 nosuchoperator"));
    List({tight, roomy, past, other});
    form->ShowPreview();
    const struct {
        int row;
        bool offered;
    } figures[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& f : figures) {
        form->SelectIndex(f.row);
        ASSERT_TRUE(WaitForDrawings());
        EXPECT_EQ(form->Preview()->DrawingBoxButton->isVisible(), f.offered) << form->EntryPath(f.row);
    }
    form->Preview()->DrawingBoxButton->click();
    toolkit::Thread::WaitForAll();
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(testutil::Shell("pdfinfo " + testutil::ShellPath(dir / "past.pdf") + " | sed -n 's/^Page size: *//p'"),
              "30 x 20 pts\n");
    EXPECT_FALSE(platform::PathExists(dir / "roomy.pdf")) << "only the figure shown is converted";
    ASSERT_EQ(form->EntryCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(form->EntryPath(i), past);
    EXPECT_EQ(toolkit::FromQt(form->StatusBar->currentMessage()), "1 converted");
}

TEST_F(PreviewTest, ClosingTheMainWindowStopsADrawingUnderWay)
{
    const std::string slow = dir.Write("slow.eps", Eps("0 0 50 50", "{ } loop"));
    List({slow});
    form->ShowPreview();
    DrawingThread::Counts& counts = form->Preview()->Counts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts.InFlight(DrawingThread::Side::Figure) == 1; }, 5000));
    form->close();
    EXPECT_EQ(toolkit::Thread::LiveCount(), 0);
    EXPECT_FALSE(form->Preview()->Drawing());
}
