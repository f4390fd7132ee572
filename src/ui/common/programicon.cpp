#include "ui/common/programicon.h"

#include <QString>

namespace vextrel {

QIcon programIcon()
{
    // The sizes src/ui/CMakeLists.txt renders, read when a size near them is
    // asked for. An X11 window is sent every size its icon has as it is
    // created, so the large ones (a 256 px icon alone is 256 KiB) stay with
    // the desktop entry's icon, which task switchers and docks show.
    static const int Sizes[] = {16, 24, 32, 48, 64};
    QIcon icon;
    for (const int size : Sizes)
        icon.addFile(QStringLiteral(":/icons/org.vextrel.vextrel-%1.png").arg(size),
                     QSize(size, size));
    return icon;
}

} // namespace vextrel
