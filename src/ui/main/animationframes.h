#pragma once

#include <QPixmap>
#include <QSize>
#include <QVector>

namespace vextrel {

// The frames of the key delay dialog's animation: a spoke that turns once
// around a dial in count steps, with a fading tail so the speed shows.
QVector<QPixmap> drawAnimationFrames(int count, QSize size, qreal devicePixelRatio);

} // namespace vextrel
