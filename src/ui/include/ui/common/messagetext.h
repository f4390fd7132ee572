#pragma once

#include <QString>

#include <string>

namespace vextrel {

// The caption of the window and of every message box without a title of its
// own.
inline QString programTitle()
{
    return QStringLiteral("VEXTREL  VER1.2");
}

// Text from the tables or the link for a message box. The bytes are 8-bit
// table text (Latin-1), and the link marks its line breaks with carriage
// returns, which a Qt message box would run together on one line: every CR LF,
// lone CR or LF becomes one "\n".
QString messageBoxText(const std::string &text);

// A caption from the caption rules for a button: Latin-1, and the carriage
// return that splits a caption becomes the "\n" a button breaks at.
QString buttonCaptionText(const std::string &caption);

} // namespace vextrel
