// SPDX-License-Identifier: GPL-3.0-or-later
// One side of the Preview window: a picture Ghostscript drew over an area of points, shown at the
// window's scale with the boxes outlined on it, or a text where there is no picture.
#pragma once

#include "preview/Raster.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class PicturePane : public QWidget {
public:
    explicit PicturePane(QWidget* parent = nullptr);

    // The picture covers area (points) at resolution (pixels per inch).
    void ShowPicture(const QImage& picture, double resolution, const preview::PointArea& area);
    void ShowText(const QString& text);
    // Outlines drawn on the picture, in the area's points: the declared box, and the ink's.
    void SetBoxes(std::optional<preview::PointArea> box, std::optional<preview::PointArea> ink);
    // Screen pixels per point.
    void SetScale(double scale);

    bool HasPicture() const { return !picture_.isNull(); }
    const QString& Text() const { return text_; }
    const preview::PointArea& Area() const { return area_; }
    const std::optional<preview::PointArea>& InkOutline() const { return ink_; }
    // Where a point of the area is shown, in the pane's own pixels.
    QPointF Place(double x, double y) const;
    // The point of the area shown at a pixel of the pane: the inverse of Place.
    QPointF PointAt(const QPointF& pixel) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF PictureRect() const;
    double PictureTop() const;   // the top edge of the picture, in the area's points
    QRectF Outline(const preview::PointArea& box) const;
    void FitSize();

    QImage picture_;
    double resolution_ = 72;
    preview::PointArea area_;
    std::optional<preview::PointArea> box_, ink_;
    QString text_;
    double scale_ = 1;
};
