// SPDX-License-Identifier: GPL-3.0-or-later
// The Preview window: a figure as Ghostscript draws it, with its declared box and the ink's box,
// beside its PDF as it is on disk, both at one scale. Its drawings run off the user-interface
// thread, one per side at a time; a drawing no longer wanted is stopped.
#pragma once

#include "preview/DrawingThread.h"
#include "preview/PreviewView.h"

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class PicturePane;

class PreviewWindow : public QWidget, public PreviewView {
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;   // drawings still going are stopped and waited for

    // Shows the figure at epsPath: both sides are drawn afresh by the Ghostscript that the word
    // program starts.
    void ShowFigure(const std::string& epsPath, const std::string& program);
    const std::string& FigurePath() const { return epsPath_; }
    // What "Convert with the drawing's box" does with the figure shown (the main window converts
    // it); offered for a figure whose drawing passes its box or lies well inside it.
    std::function<void(const std::string& epsPath)> ConvertWithDrawingsBox;
    // Stops every drawing; nothing waits to be drawn afterwards.
    void StopDrawing();
    // True while a side is being drawn or waits to be.
    bool Drawing() const;
    // How many drawings of each side this window has under way.
    DrawingThread::Counts& Counts() { return counts_; }

    // Screen pixels per point, shared by both sides.
    double Scale() const { return scale_; }
    void FitToWindow();
    // One screen pixel per point (100 %), about the middle of the view.
    void ShowActualSize();
    // Zooms about the middle of the view.
    void ZoomBy(double factor);
    // Zooms about the point of the figure shown at pixel at of scroll's view: it stays there, on
    // both sides.
    void ZoomAt(QScrollArea* scroll, const QPoint& at, double factor);

    // What the worker reports.
    void FigureDrawn(const preview::FigureDrawing& drawing, bool cancelled) override;
    void PdfDrawn(const preview::PdfDrawing& drawing, bool cancelled) override;

    PicturePane* FigurePane;
    PicturePane* PdfPane;
    QScrollArea* FigureScroll;
    QScrollArea* PdfScroll;
    QLabel* BoxLabel;
    QLabel* PageLabel;
    QLabel* CheckLabel;
    QLabel* ZoomLabel;
    QPushButton* FitButton;
    QPushButton* ActualSizeButton;
    QPushButton* DrawingBoxButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Side = DrawingThread::Side;
    struct Slot {
        DrawingThread* running = nullptr;
        std::optional<std::string> waiting;
    };

    void CreateControls();
    void Request(Side side);
    void Start(Side side, std::string epsPath);
    Slot& SlotOf(Side side) { return side == Side::Figure ? figureSlot_ : pdfSlot_; }
    void StartWaiting(Side side);
    void ShowCheck(const preview::FigureDrawing& drawing);
    void ApplyScale(double scale);
    // Scales both sides to scale, keeping the point shown at pixel at of scroll's view in its place.
    void ScaleAbout(QScrollArea* scroll, const QPoint& at, double scale);
    PicturePane* PaneOf(const QScrollArea* scroll) const;
    // The PDF beside the figure is watched: a change on disk draws it again.
    void WatchPdf();
    void PdfMayHaveChanged();
    std::optional<preview::PointArea> FigureExtent() const;
    std::optional<preview::PointArea> PdfExtent() const;

    std::string epsPath_;
    std::string program_;
    Slot figureSlot_, pdfSlot_;
    DrawingThread::Counts counts_;
    double scale_ = 1;
    bool fitting_ = true;   // the scale follows the window's size until the user zooms this figure
    bool going_ = false;    // the window is being destroyed: drawings are only waited for
    std::optional<preview::PointArea> figureArea_, pdfArea_;
    QFileSystemWatcher pdfWatcher_;
    QTimer pdfSettle_;        // a PDF being written changes many times; it is drawn once it rests
    std::string pdfStamp_;    // what the PDF was when it was last asked for
};
