// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/ui/PicturePane.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBorder = 6;   // room around the picture for the outlines

}  // namespace

PicturePane::PicturePane(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, shade.color(QPalette::Mid));
    setPalette(shade);
}

void PicturePane::ShowPicture(const QImage& picture, double resolution, const preview::PointArea& area)
{
    picture_ = picture;
    resolution_ = resolution;
    area_ = area;
    text_.clear();
    FitSize();
    update();
}

void PicturePane::ShowText(const QString& text)
{
    picture_ = QImage();
    box_.reset();
    ink_.reset();
    text_ = text;
    FitSize();
    update();
}

void PicturePane::SetBoxes(std::optional<preview::PointArea> box, std::optional<preview::PointArea> ink)
{
    box_ = box;
    ink_ = ink;
    update();
}

void PicturePane::SetScale(double scale)
{
    scale_ = scale;
    FitSize();
    update();
}

void PicturePane::FitSize()
{
    if (picture_.isNull()) {
        setMinimumSize(0, 0);
        return;
    }
    const QSizeF shown = PictureRect().size();
    setMinimumSize(static_cast<int>(std::ceil(shown.width())) + 2 * kBorder,
                   static_cast<int>(std::ceil(shown.height())) + 2 * kBorder);
}

QRectF PicturePane::PictureRect() const
{
    // The picture's own pixels decide its size in points: Ghostscript rounds the page up.
    const double perPixel = 72.0 / resolution_ * scale_;
    const QSizeF size(picture_.width() * perPixel, picture_.height() * perPixel);
    const double x = std::max<double>(kBorder, (width() - size.width()) / 2);
    const double y = std::max<double>(kBorder, (height() - size.height()) / 2);
    return QRectF(QPointF(x, y), size);
}

double PicturePane::PictureTop() const
{
    // The area's top plus whatever Ghostscript added below it.
    return area_.bottom + picture_.height() * 72.0 / resolution_;
}

QPointF PicturePane::Place(double x, double y) const
{
    const QRectF picture = PictureRect();
    return QPointF(picture.left() + (x - area_.left) * scale_, picture.top() + (PictureTop() - y) * scale_);
}

QPointF PicturePane::PointAt(const QPointF& pixel) const
{
    const QRectF picture = PictureRect();
    return QPointF(area_.left + (pixel.x() - picture.left()) / scale_, PictureTop() - (pixel.y() - picture.top()) / scale_);
}

QRectF PicturePane::Outline(const preview::PointArea& box) const
{
    return QRectF(Place(box.left, box.top), Place(box.right, box.bottom));
}

void PicturePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder), Qt::AlignCenter | Qt::TextWordWrap,
                         text_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), picture_);
    if (box_) {
        painter.setPen(QPen(QColor(0, 90, 255), 2));
        painter.drawRect(Outline(*box_));
    }
    if (ink_) {
        painter.setPen(QPen(QColor(230, 0, 0), 2, Qt::DashLine));
        painter.drawRect(Outline(*ink_));
    }
}
