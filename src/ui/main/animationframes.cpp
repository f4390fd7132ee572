/*
 * Draws count frames of a dial, each on a transparent pixmap: a grey disc, count dots spaced round
 * its rim, and a dark spoke pointing at dot f. The dots just behind the spoke fade, so playing the
 * frames in order shows a turning spoke with a tail.
 */
#include "animationframes.h"

#include <QPainter>
#include <QtMath>

namespace vextrel {

QVector<QPixmap> drawAnimationFrames(int count, QSize size, qreal devicePixelRatio)
{
    QVector<QPixmap> frames;
    frames.reserve(count);
    const qreal side = qMin(size.width(), size.height());
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // Two pixels are held back so the 1.5-wide outline stays inside the pixmap.
    const qreal radius = side / 2.0 - 2.0;
    for (int f = 0; f < count; ++f) {
        // The pixmap is sized in device pixels and drawn in logical ones, so it stays sharp on
        // high-density screens.
        QPixmap frame(size * devicePixelRatio);
        frame.setDevicePixelRatio(devicePixelRatio);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);

        painter.setPen(QPen(QColor(96, 96, 96), 1.5));
        painter.setBrush(QColor(240, 240, 240));
        painter.drawEllipse(centre, radius, radius);

        // Dots round the dial; the one under the spoke is lit, the two
        // before it fade out.
        for (int d = 0; d < count; ++d) {
            // Starts at the top (-π/2) and runs clockwise, because y grows downward.
            const qreal angle = 2 * M_PI * d / count - M_PI / 2;
            const QPointF dot = centre + QPointF(qCos(angle), qSin(angle)) * (radius - 4.0);
            // The number of steps since the spoke passed dot d. For example, count 8, f 1 and d 7
            // give (1-7+8)%8 = 2, so alpha 70.
            const int behind = (f - d + count) % count;
            QColor colour(0, 0, 255);
            colour.setAlpha(behind == 0 ? 255 : behind == 1 ? 140 : behind == 2 ? 70 : 25);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(dot, 2.6, 2.6);
        }
        // Uses the same angle formula as the dots, so the spoke lands on dot f.
        const qreal angle = 2 * M_PI * f / count - M_PI / 2;
        painter.setPen(QPen(QColor(0, 0, 128), 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, centre + QPointF(qCos(angle), qSin(angle)) * (radius - 7.0));
        painter.setBrush(QColor(0, 0, 128));
        painter.drawEllipse(centre, 2.0, 2.0);
        painter.end();
        frames.push_back(frame);
    }
    return frames;
}

} // namespace vextrel
