#pragma once

#include <QIcon>

namespace vextrel {

// The program's own icon, the one its desktop entry names
// (org.vextrel.vextrel): PNG renders of the shipped SVG, compiled into the
// program. Every window shows it. The desktop's icon theme is not asked: its
// first look-up costs several milliseconds of start-up, and the package
// installs this same picture into the theme under that name.
QIcon programIcon();

} // namespace vextrel
