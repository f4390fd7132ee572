#pragma once

#include <QFont>

class QColor;
class QWidget;

namespace vextrel {

// The face the windows were laid out for ("MS Sans Serif") at pointSize,
// bold or not. Where it is missing, sans-serif faces of similar width stand
// in, in order, before whatever the system offers for a sans-serif face.
QFont classicFont(qreal pointSize, bool bold = false);

// A read-out panel: text in the given colour on black, its background
// filled (the key editors' setting, the key tester's key).
void setDisplayColours(QWidget *widget, const QColor &text);

} // namespace vextrel
