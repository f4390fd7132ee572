#pragma once

// Where bytes become text for the widgets and text becomes bytes again: the
// one place the windows convert.
//
// Definitions and table entries are 8-bit text in whatever code page wrote
// them. They are shown through Latin-1, one byte one character, so every
// byte of a user's text comes back unchanged. File names, and the messages
// that carry them, are in the system's own encoding instead.

#include "core/status.h"

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace vextrel {

// Table bytes as text, byte for byte.
QString latin1Text(std::string_view bytes);
// Text back as table bytes; a character beyond U+00FF (which no table text
// holds) becomes '?'.
std::string latin1Bytes(const QString &text);

// Text from the tables or the link for a message box: Latin-1, and every
// CR LF, lone CR or LF (the link marks its line breaks with carriage returns,
// which a message box would run together) becomes one "\n".
QString messageBoxText(std::string_view text);

// A caption from the caption rules for a button: Latin-1, and the carriage
// return that splits a caption becomes the "\n" a button breaks at.
QString buttonCaptionText(std::string_view caption);

// A message from the core or the link, which names files in the system's own
// encoding.
QString fromSystemText(const std::string &text);
QString statusText(const Status &status);

// A file name from a dialog as the path the file routines take, in the file
// system's own encoding.
std::filesystem::path toFsPath(const QString &name);

} // namespace vextrel
