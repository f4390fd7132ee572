#pragma once

#include <QString>

namespace vextrel {

// The caption of the main window and of every message box without a title
// of its own.
inline QString programTitle()
{
    return QStringLiteral("VEXTREL  VER1.2");
}

} // namespace vextrel
