/*
 * Draws each icon with QPainter onto a 32-pixel transparent pixmap. drawIcon sets up the pixmap
 * and the antialiased painter, then hands the painter to a drawing lambda. Each icon lays out its
 * shapes in that fixed 32-unit square, with discs from 2 to 30 around the centre 16.
 */
#include "widgets/PictureIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <numbers>

namespace vaduvizu {

namespace {

constexpr int IconSize = 32;

QIcon drawIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter is ended before the pixmap is wrapped, so the icon holds the finished drawing.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon informationIcon() {
    return drawIcon([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1f, 0x6f, 0xc5));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(14, 7, 4.5, 4.5));
        // The dot and the bar both span x from 14 to 18.5, so the bar forms the stem under the
        // dot.
        painter.drawRoundedRect(QRectF(14, 13.5, 4.5, 12), 1.5, 1.5);
    });
}

QIcon optionsIcon() {
    return drawIcon([](QPainter& painter) {
        const QPointF centre(16, 16);
        QPainterPath gear;
        constexpr int Teeth = 8;
        // Sixteen steps of pi/8: even steps are the teeth at radius 14.5 and odd steps the gaps at
        // 11. Step 0 puts its corners at plus and minus 0.18 times pi/8, about 0.07 rad, so 32
        // corners trace the outline.
        for (int tooth = 0; tooth < Teeth * 2; ++tooth) {
            // Alternate outer and inner radius, two corners per step.
            const double radius = tooth % 2 == 0 ? 14.5 : 11.0;
            for (const double offset : {-0.18, 0.18}) {
                const double angle = (tooth + offset) * std::numbers::pi / Teeth;
                const QPointF point =
                    centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
                if (gear.elementCount() == 0)
                    gear.moveTo(point);
                else
                    gear.lineTo(point);
            }
        }
        gear.closeSubpath();
        gear.addEllipse(centre, 4.5, 4.5); // the hole: odd-even fill leaves it empty
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x60, 0x60, 0x60));
        painter.drawPath(gear);
    });
}

QIcon closeIcon() {
    return drawIcon([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc8, 0x2a, 0x2a));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        QPen cross(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(cross);
        // Both strokes run 5.5 either side of the centre 16, so the cross sits centred on the
        // disc.
        painter.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
        painter.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
    });
}

QIcon newKeyIcon() {
    return drawIcon([](QPainter& painter) {
        const QColor ink(0x40, 0x40, 0x40);
        painter.setPen(QPen(ink, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // The circle is centred at (8.5, 18.5); the shank starts at its right edge on the same
        // line.
        painter.drawEllipse(QRectF(3, 13, 11, 11));             // the bow
        painter.drawLine(QPointF(14, 18.5), QPointF(28, 18.5)); // the shank
        painter.drawLine(QPointF(24, 18.5), QPointF(24, 24));   // the bit
        painter.drawLine(QPointF(20, 18.5), QPointF(20, 23));
        // A small star: new.
        painter.setPen(QPen(QColor(0xd0, 0x8a, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF star(24, 7);
        for (int ray = 0; ray < 4; ++ray) {
            const double angle = ray * std::numbers::pi / 4;
            const QPointF d(4.5 * std::cos(angle), 4.5 * std::sin(angle));
            // Each ray is a full line through the centre at 0, 45, 90 and 135 degrees, which gives
            // eight points 4.5 from the centre.
            painter.drawLine(star - d, star + d);
        }
    });
}

} // namespace vaduvizu
