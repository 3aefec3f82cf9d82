/*
 * Draws the program icon on a 64-unit square scaled to the requested size, and builds pixmaps and
 * a multi-size QIcon from that one drawing.
 */
#include "shell/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace dw {

void paintProgramIcon(QPainter& p, int size)
{
    // save and restore give the painter back its transform, pen and brush as the caller had them.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 64.0;
    p.scale(unit, unit);

    QLinearGradient water(0, 0, 0, 64);
    water.setColorAt(0, QColor(0x2f, 0x8f, 0x9d));
    water.setColorAt(1, QColor(0x12, 0x3c, 0x55));
    p.setPen(Qt::NoPen);
    p.setBrush(water);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // The wave: bars of a voice message, tallest in the middle.
    constexpr std::array<qreal, 7> heights{10, 20, 32, 42, 28, 18, 8};
    p.setBrush(QColor(0xf4, 0xf1, 0xe6));
    for (size_t i = 0; i < heights.size(); ++i)
        p.drawRoundedRect(QRectF(11 + i * 6.4, 36 - heights[i] / 2, 4, heights[i]), 2, 2);

    // The basin line it is brought up from.
    QPainterPath basin;
    basin.moveTo(8, 52);
    basin.cubicTo(20, 60, 44, 60, 56, 52);
    p.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(basin);
    p.restore();
}

QPixmap programPixmap(int size)
{
    QPixmap pixmap(size, size);
    // The transparent fill keeps the corners outside the rounded square see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintProgramIcon(p, size);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    // Each size is drawn separately at full detail rather than scaled from one pixmap.
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(programPixmap(size));
    return icon;
}

} // namespace dw
