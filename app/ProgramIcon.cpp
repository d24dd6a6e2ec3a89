// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <vector>

namespace {

// The drawing is made in a square of this many units.
constexpr qreal kUnits = 32;

struct Shape {
    QPainterPath path;
    QPen pen;
    QBrush brush;
};

QPainterPath Closed(const QPolygonF& polygon)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// The band's caption as outlines, so that every rendering of the icon shows the same letters
// whatever fonts it has.
QPainterPath Caption(const QRectF& band)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(8);
    font.setBold(true);
    QPainterPath text;
    text.addText(0, 0, font, "PDF");
    return text.translated(band.center() - text.boundingRect().center());
}

std::vector<Shape> Drawing()
{
    const QPen outline(QColor(60, 60, 60), 1);
    const QPen figure(QColor(30, 90, 200), 1.5);
    const QRectF band(2, 17, 28, 10);
    QPainterPath fold;
    fold.addPolygon(QPolygonF({{21, 1}, {21, 7}, {27, 7}}));
    QPainterPath circle;
    circle.addEllipse(QRectF(9, 5, 9, 9));
    QPainterPath bandPath;
    bandPath.addRect(band);
    return {
        // A page with a folded corner...
        {Closed(QPolygonF({{5, 1}, {21, 1}, {27, 7}, {27, 31}, {5, 31}})), outline, Qt::white},
        {fold, outline, Qt::NoBrush},
        // ...with a figure on it, and the band of the PDF it becomes.
        {circle, figure, Qt::white},
        {bandPath, Qt::NoPen, QColor(200, 30, 30)},
        {Caption(band), Qt::NoPen, Qt::white},
    };
}

QString Number(qreal value)
{
    return QString::number(value, 'g', 6);
}

QString SvgColour(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

// SVG path data of a painter path: moves, lines and cubic curves, each closed subpath with Z.
QString SvgPathData(const QPainterPath& path)
{
    QString data;
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            subpathStart = e;
            data += "M" + Number(e.x) + " " + Number(e.y);
        } else if (e.isLineTo()) {
            data += "L" + Number(e.x) + " " + Number(e.y);
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += "C" + Number(e.x) + " " + Number(e.y) + " " + Number(c2.x) + " " + Number(c2.y) + " " +
                    Number(end.x) + " " + Number(end.y);
            i += 2;
        }
        const bool lastOfSubpath = i + 1 >= path.elementCount() || path.elementAt(i + 1).isMoveTo();
        if (lastOfSubpath && QPointF(path.elementAt(i)) == subpathStart && !e.isMoveTo())
            data += "Z";
    }
    return data;
}

QString SvgElement(const Shape& shape)
{
    QString element = "<path d=\"" + SvgPathData(shape.path) + "\"";
    element += " fill=\"" + (shape.brush.style() == Qt::NoBrush ? QString("none") : SvgColour(shape.brush.color())) + "\"";
    element += shape.path.fillRule() == Qt::WindingFill ? " fill-rule=\"nonzero\"" : " fill-rule=\"evenodd\"";
    if (shape.pen.style() == Qt::NoPen) {
        element += " stroke=\"none\"";
    } else {
        // A painter's pen joins with a bevel and ends square.
        element += " stroke=\"" + SvgColour(shape.pen.color()) + "\" stroke-width=\"" + Number(shape.pen.widthF()) +
                   "\" stroke-linejoin=\"bevel\" stroke-linecap=\"square\"";
    }
    return element + "/>";
}

}  // namespace

QImage ProgramImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kUnits, size / kUnits);
    for (const Shape& shape : Drawing()) {
        p.setPen(shape.pen);
        p.setBrush(shape.brush);
        p.drawPath(shape.path);
    }
    return image;
}

QPixmap ProgramPixmap(int size)
{
    return QPixmap::fromImage(ProgramImage(size));
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(ProgramPixmap(size));
    return icon;
}

QByteArray ProgramIconSvg(int size)
{
    QString svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QString::number(size) + "\" height=\"" +
           QString::number(size) + "\" viewBox=\"0 0 " + Number(kUnits) + " " + Number(kUnits) + "\">\n";
    for (const Shape& shape : Drawing())
        svg += "  " + SvgElement(shape) + "\n";
    svg += "</svg>\n";
    return svg.toUtf8();
}
