// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/ui/Preview.h"

#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/OpenFiles.h"
#include "preview/ui/PicturePane.h"
#include "toolkit/Text.h"
#include "toolkit/Thread.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kLeastScale = 0.01;
constexpr double kGreatestScale = 64;
constexpr int kFitRoom = 16;   // the panes' borders and the scroll areas' frames
constexpr int kPdfSettleMs = 150;
const char* const kUnreadablePicture = "Ghostscript's picture cannot be read.";

QString Size(double width, double height)
{
    auto number = [](double v) { return QString::number(v, 'f', std::fabs(v - std::round(v)) < 0.005 ? 0 : 2); };
    return number(width) + " \u00d7 " + number(height) + " pt";
}

QScrollArea* MakeScroll(PicturePane* pane, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(pane);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumSize(160, 160);
    return scroll;
}

// What tells one state of a file on disk from another: which file it is, its size and its time.
std::string FileStamp(const std::string& path)
{
    const platform::FileIdentity id = platform::IdentityOf(path);
    if (!id.valid)
        return {};
    return std::to_string(id.volume) + ":" + std::to_string(id.index) + ":" + std::to_string(platform::FileSize(path)) +
           ":" + std::to_string(platform::ModificationTime(path));
}

QImage Picture(const preview::Raster& raster)
{
    return QImage::fromData(reinterpret_cast<const uchar*>(raster.png.data()), static_cast<int>(raster.png.size()),
                            "PNG");
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle("Preview");
    CreateControls();
    resize(760, 480);
    pdfSettle_.setSingleShot(true);
    pdfSettle_.setInterval(kPdfSettleMs);
    connect(&pdfSettle_, &QTimer::timeout, this, [this] { PdfMayHaveChanged(); });
    connect(&pdfWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { pdfSettle_.start(); });
    connect(&pdfWatcher_, &QFileSystemWatcher::fileChanged, this, [this] { pdfSettle_.start(); });
}

PreviewWindow::~PreviewWindow()
{
    going_ = true;
    StopDrawing();
    toolkit::Thread::ServeUntil([this] { return !figureSlot_.running && !pdfSlot_.running; });
}

void PreviewWindow::CreateControls()
{
    FigurePane = new PicturePane;
    PdfPane = new PicturePane;
    FigureScroll = MakeScroll(FigurePane, this);
    PdfScroll = MakeScroll(PdfPane, this);
    for (QScrollArea* scroll : {FigureScroll, PdfScroll})
        scroll->viewport()->installEventFilter(this);
    BoxLabel = new QLabel("Box:", this);
    PageLabel = new QLabel("PDF page:", this);
    CheckLabel = new QLabel(this);
    CheckLabel->setWordWrap(true);
    CheckLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ZoomLabel = new QLabel(this);
    FitButton = new QPushButton("&Fit", this);
    FitButton->setToolTip("Fit to the window (Ctrl+0)");
    connect(FitButton, &QPushButton::clicked, this, [this] { FitToWindow(); });
    auto* fit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this);
    connect(fit, &QShortcut::activated, this, [this] { FitToWindow(); });
    ActualSizeButton = new QPushButton("&1:1", this);
    ActualSizeButton->setToolTip("One screen pixel per point, 100% (Ctrl+1)");
    connect(ActualSizeButton, &QPushButton::clicked, this, [this] { ShowActualSize(); });
    auto* actual = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    connect(actual, &QShortcut::activated, this, [this] { ShowActualSize(); });
    DrawingBoxButton = new QPushButton("Convert with the &drawing's box", this);
    DrawingBoxButton->setToolTip("Convert this figure to a PDF whose page is its drawing's box, rounded out to whole points");
    DrawingBoxButton->hide();
    connect(DrawingBoxButton, &QPushButton::clicked, this, [this] {
        if (ConvertWithDrawingsBox)
            ConvertWithDrawingsBox(epsPath_);
    });

    auto* sides = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(BoxLabel);
    left->addWidget(FigureScroll, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(PageLabel);
    right->addWidget(PdfScroll, 1);
    sides->addLayout(left, 1);
    sides->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckLabel, 1);
    bottom->addWidget(DrawingBoxButton);
    bottom->addWidget(ZoomLabel);
    bottom->addWidget(ActualSizeButton);
    bottom->addWidget(FitButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(sides, 1);
    all->addLayout(bottom);
}

// ---- Drawing ----------------------------------------------------------------------------------

void PreviewWindow::ShowFigure(const std::string& epsPath, const std::string& program)
{
    epsPath_ = epsPath;
    program_ = program;
    fitting_ = true;   // each figure comes fitted to the window
    setWindowTitle("Preview - " + toolkit::PathToQt(platform::ExtractFileName(epsPath)));
    figureArea_.reset();
    pdfArea_.reset();
    FigurePane->ShowText("Drawing ...");
    PdfPane->ShowText("Drawing ...");
    BoxLabel->setText("Box:");
    PageLabel->setText("PDF page:");
    CheckLabel->clear();
    DrawingBoxButton->hide();
    WatchPdf();
    Request(Side::Figure);
    Request(Side::Pdf);
}

void PreviewWindow::WatchPdf()
{
    if (!pdfWatcher_.files().isEmpty())
        pdfWatcher_.removePaths(pdfWatcher_.files());
    if (!pdfWatcher_.directories().isEmpty())
        pdfWatcher_.removePaths(pdfWatcher_.directories());
    pdfSettle_.stop();
    const std::string pdf = platform::ChangeFileExt(epsPath_, ".pdf");
    pdfStamp_ = FileStamp(pdf);
    // The folder tells of a PDF that comes, goes or is replaced by another file; the file of one
    // written in place.
    pdfWatcher_.addPath(toolkit::PathToQt(platform::ExcludeTrailingPathDelimiter(platform::ExtractFilePath(pdf))));
    if (platform::FileExists(pdf))
        pdfWatcher_.addPath(toolkit::PathToQt(pdf));
}

void PreviewWindow::PdfMayHaveChanged()
{
    const std::string pdf = platform::ChangeFileExt(epsPath_, ".pdf");
    const std::string stamp = FileStamp(pdf);
    if (stamp == pdfStamp_ || !isVisible())
        return;
    pdfStamp_ = stamp;
    // A file replaced under its name is no longer the one watched.
    if (platform::FileExists(pdf) && !pdfWatcher_.files().contains(toolkit::PathToQt(pdf)))
        pdfWatcher_.addPath(toolkit::PathToQt(pdf));
    Request(Side::Pdf);
}

void PreviewWindow::Request(Side side)
{
    Slot& slot = SlotOf(side);
    if (!slot.running)
        return Start(side, epsPath_);
    // One drawing per side at a time: the one under way is stopped, the newest waits for its end.
    slot.running->Terminate();
    slot.waiting = epsPath_;
}

void PreviewWindow::Start(Side side, std::string epsPath)
{
    Slot& slot = SlotOf(side);
    slot.waiting.reset();
    // It frees itself after its end step, which this window waits for before it goes.
    slot.running = new DrawingThread(this, side, std::move(epsPath), program_, counts_);
    slot.running->Start();
}

void PreviewWindow::StartWaiting(Side side)
{
    Slot& slot = SlotOf(side);
    slot.running = nullptr;
    if (slot.waiting && !going_)
        Start(side, *slot.waiting);
}

void PreviewWindow::StopDrawing()
{
    for (Slot* slot : {&figureSlot_, &pdfSlot_}) {
        slot->waiting.reset();
        if (slot->running)
            slot->running->Terminate();
    }
}

bool PreviewWindow::Drawing() const
{
    return figureSlot_.running || pdfSlot_.running || figureSlot_.waiting || pdfSlot_.waiting;
}

void PreviewWindow::FigureDrawn(const preview::FigureDrawing& drawing, bool cancelled)
{
    const bool waited = figureSlot_.waiting.has_value();
    StartWaiting(Side::Figure);
    if (going_ || cancelled || waited || drawing.epsPath != epsPath_)
        return;
    if (drawing.prepared)
        BoxLabel->setText("Box: " + Size(static_cast<double>(drawing.check.width),
                                         static_cast<double>(drawing.check.height)) +
                          " (blue outline)");
    if (!drawing.raster.drawn) {
        const std::string why = drawing.prepared ? "Ghostscript could not draw the figure:\n" + drawing.error : drawing.error;
        FigurePane->ShowText(toolkit::ToQt(why));
        ShowCheck(drawing);
        return;
    }
    const QImage picture = Picture(drawing.raster);
    if (picture.isNull()) {
        FigurePane->ShowText(kUnreadablePicture);
        ShowCheck(drawing);
        return;
    }
    figureArea_ = drawing.area;
    FigurePane->ShowPicture(picture, drawing.raster.resolution, drawing.area);
    const preview::BoxCheck& check = drawing.check;
    std::optional<preview::PointArea> ink;
    if (check.outcome == preview::BoxCheck::Outcome::Outside)
        ink = preview::PointArea{check.ink.left, check.ink.bottom, check.ink.right, check.ink.top};
    FigurePane->SetBoxes(preview::PointArea{0, 0, static_cast<double>(check.width), static_cast<double>(check.height)},
                         ink);
    ShowCheck(drawing);
    ApplyScale(scale_);
    if (fitting_)
        FitToWindow();
}

void PreviewWindow::PdfDrawn(const preview::PdfDrawing& drawing, bool cancelled)
{
    const bool waited = pdfSlot_.waiting.has_value();
    StartWaiting(Side::Pdf);
    if (going_ || cancelled || waited || drawing.epsPath != epsPath_)
        return;
    if (!drawing.exists) {
        PageLabel->setText("PDF page: none");
        PdfPane->ShowText("No PDF yet");
        return;
    }
    if (!drawing.raster.drawn) {
        PdfPane->ShowText(toolkit::ToQt("Ghostscript could not draw the PDF:\n" + drawing.error));
        return;
    }
    PageLabel->setText("PDF page: " + Size(drawing.pageWidth, drawing.pageHeight));
    const QImage picture = Picture(drawing.raster);
    if (picture.isNull())
        return PdfPane->ShowText(kUnreadablePicture);
    pdfArea_ = preview::PointArea{0, 0, drawing.pageWidth, drawing.pageHeight};
    PdfPane->ShowPicture(picture, drawing.raster.resolution, *pdfArea_);
    ApplyScale(scale_);
    if (fitting_)
        FitToWindow();
}

void PreviewWindow::ShowCheck(const preview::FigureDrawing& drawing)
{
    const std::string name = platform::ExtractFileName(drawing.epsPath);
    std::string text = preview::BoxCheckText(name, drawing.check);
    const bool warning = !text.empty();
    if (drawing.check.outcome == preview::BoxCheck::Outcome::Outside && drawing.raster.drawn)
        text += " (dashed red outline: the ink)";
    if (!drawing.prepared)
        text = name + ": " + drawing.error;
    else if (!warning)
        text = name + ": the drawing lies within its box";
    CheckLabel->setText(toolkit::ToQt(text));
    CheckLabel->setStyleSheet(warning || !drawing.prepared ? "color: #c00000; font-weight: bold;" : "");
    DrawingBoxButton->setVisible(drawing.prepared && (drawing.check.Cut() || drawing.check.LiesWellInside()));
}

// ---- Scale ------------------------------------------------------------------------------------

std::optional<preview::PointArea> PreviewWindow::FigureExtent() const
{
    return FigurePane->HasPicture() ? figureArea_ : std::nullopt;
}

std::optional<preview::PointArea> PreviewWindow::PdfExtent() const
{
    return PdfPane->HasPicture() ? pdfArea_ : std::nullopt;
}

void PreviewWindow::FitToWindow()
{
    fitting_ = true;
    double scale = kGreatestScale;
    bool any = false;
    const std::pair<std::optional<preview::PointArea>, QScrollArea*> sides[] = {{FigureExtent(), FigureScroll},
                                                                                 {PdfExtent(), PdfScroll}};
    for (const auto& [area, scroll] : sides) {
        if (!area || area->Width() <= 0 || area->Height() <= 0)
            continue;
        const QSize room = scroll->maximumViewportSize() - QSize(kFitRoom, kFitRoom);
        scale = std::min({scale, room.width() / area->Width(), room.height() / area->Height()});
        any = true;
    }
    if (any)
        ApplyScale(scale);
}

void PreviewWindow::ShowActualSize()
{
    fitting_ = false;
    ScaleAbout(FigureScroll, FigureScroll->viewport()->rect().center(), 1);
}

void PreviewWindow::ZoomBy(double factor)
{
    ZoomAt(FigureScroll, FigureScroll->viewport()->rect().center(), factor);
}

void PreviewWindow::ZoomAt(QScrollArea* scroll, const QPoint& at, double factor)
{
    fitting_ = false;
    ScaleAbout(scroll, at, scale_ * factor);
}

PicturePane* PreviewWindow::PaneOf(const QScrollArea* scroll) const
{
    return scroll == FigureScroll ? FigurePane : PdfPane;
}

void PreviewWindow::ScaleAbout(QScrollArea* scroll, const QPoint& at, double scale)
{
    PicturePane* pane = PaneOf(scroll);
    const std::optional<QPointF> point =
        pane->HasPicture() ? std::optional<QPointF>(pane->PointAt(pane->mapFrom(scroll->viewport(), at))) : std::nullopt;
    ApplyScale(scale);
    if (!point)
        return;
    for (QScrollArea* side : {FigureScroll, PdfScroll}) {
        PicturePane* shown = PaneOf(side);
        if (!shown->HasPicture())
            continue;
        // The pane takes its new size now, so that the scroll bars know their new ranges.
        shown->resize(shown->minimumSize().expandedTo(side->viewport()->size()));
        const QPointF place = shown->Place(point->x(), point->y());
        side->horizontalScrollBar()->setValue(static_cast<int>(std::lround(place.x() - at.x())));
        side->verticalScrollBar()->setValue(static_cast<int>(std::lround(place.y() - at.y())));
    }
}

void PreviewWindow::ApplyScale(double scale)
{
    scale_ = std::clamp(scale, kLeastScale, kGreatestScale);
    FigurePane->SetScale(scale_);
    PdfPane->SetScale(scale_);
    ZoomLabel->setText(QString::number(std::lround(scale_ * 100)) + "%");
}

// ---- Events -----------------------------------------------------------------------------------

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (fitting_)
        FitToWindow();
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // A hidden preview draws nothing.
    StopDrawing();
    event->accept();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == FigureScroll->viewport() || watched == PdfScroll->viewport())) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int steps = wheel->angleDelta().y();
        QScrollArea* scroll = watched == FigureScroll->viewport() ? FigureScroll : PdfScroll;
        if (steps != 0)
            ZoomAt(scroll, wheel->position().toPoint(), steps > 0 ? kZoomStep : 1 / kZoomStep);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
