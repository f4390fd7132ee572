#include "ui/common/programicon.h"

#include <QString>

namespace vextrel {

QIcon programIcon()
{
    // The sizes src/ui/CMakeLists.txt renders, read when a size near them is
    // asked for. An X11 window takes every size its icon has, at once.
    static const int Sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : Sizes)
        icon.addFile(QStringLiteral(":/icons/org.vextrel.vextrel-%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

} // namespace vextrel
