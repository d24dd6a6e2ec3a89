#include "app/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

QPixmap ProgramPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // A page with a folded corner...
    const QPolygonF page({{5, 1}, {21, 1}, {27, 7}, {27, 31}, {5, 31}});
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.drawPolyline(QPolygonF({{21, 1}, {21, 7}, {27, 7}}));
    // ...with a figure on it, and the band of the PDF it becomes.
    p.setPen(QPen(QColor(30, 90, 200), 1.5));
    p.drawEllipse(QRectF(9, 5, 9, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRectF(2, 17, 28, 10));
    QFont font("DejaVu Sans");
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 17, 28, 10), Qt::AlignCenter, "PDF");
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(ProgramPixmap(size));
    return icon;
}
