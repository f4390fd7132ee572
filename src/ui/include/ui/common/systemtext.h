#pragma once

#include "core/status.h"

#include <QString>

#include <string>

namespace vextrel {

// Messages from the core and the link carry file names in the system's own
// encoding, so they are shown as local 8-bit text (definition texts, which are
// plain bytes, go through Latin-1 instead).
inline QString fromSystemText(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString statusText(const Status &status)
{
    return fromSystemText(status.describe());
}

} // namespace vextrel
