#pragma once

#include <QFont>
#include <QPalette>

#include <initializer_list>

class QColor;
class QWidget;

namespace vextrel {

// The face the windows were laid out for ("MS Sans Serif") at pointSize,
// bold or not. Where it is missing, sans-serif faces of similar width stand
// in, in order, before whatever the system offers for a sans-serif face.
QFont classicFont(qreal pointSize, bool bold = false);

// The type of every control whose layout names no font of its own: the
// classic face at 9 points, the size the fixed layouts were fitted and
// checked at. Every attribute is set, so nothing of another font shows
// through when a control inherits it; the style hint is left at "any", so
// that a control naming a family of its own ("Times New Roman") falls back
// as it would alone.
QFont windowFont();

// Makes window independent of the application font: window gets
// windowFont() (before its controls are made, so that a font copied from a
// parent is already this one), and once it is polished, before it first
// shows, every widget in it gets the font it then has set explicitly, with
// every attribute. A later QApplication::setFont, a desktop's per-class
// font or an application style sheet then no longer reaches the layout.
// A font set on a control afterwards still applies as usual.
void useWindowFont(QWidget *window);

// The light palette the windows were drawn with (Qt's Fusion colours), for
// controls whose face colour is fixed: their text, bevel and disabled
// colours come from here, not from the desktop's colour scheme.
QPalette classicPalette();

// Fixes the colours widget's face is drawn in (faceRoles: Button for a
// button's face, Window for a filled background) to face, and its partners
// with them: every other colour, the text colours among them, from
// classicPalette(). The widget then reads the same under a light or a dark
// colour scheme.
void setFixedFace(QWidget *widget, const QColor &face,
                  std::initializer_list<QPalette::ColorRole> faceRoles);

// A read-out panel: text in the given colour on black, its background
// filled (the key editors' setting, the key tester's key).
void setDisplayColours(QWidget *widget, const QColor &text);

} // namespace vextrel
