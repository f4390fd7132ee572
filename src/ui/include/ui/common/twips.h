#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vextrel {

// Window layouts are drawn up in twips (1/1440 inch); at the standard
// 96 dots per inch a device-independent pixel is 15 twips.
inline constexpr int TwipsPerPixel = 15;

constexpr int fromTwips(int twips)
{
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

inline QRect twipsRect(int x, int y, int width, int height)
{
    return QRect(fromTwips(x), fromTwips(y), fromTwips(width), fromTwips(height));
}

inline QSize twipsSize(int width, int height)
{
    return QSize(fromTwips(width), fromTwips(height));
}

} // namespace vextrel
