#pragma once

#include "app/cli.h"

#include <string>

namespace vextrel {

struct KeyTables;

namespace cli {

// The table files from context.dataDir (or the data folder found when it is
// empty); false, with the reason on context.err, when one cannot be read.
bool loadProgramTables(KeyTables &tables, const Context &context);

// A settings file into tables; false, with FILE:LINE: message on
// context.err, when it cannot be read.
bool readSettings(KeyTables &tables, const std::string &file, const Context &context);

} // namespace cli
} // namespace vextrel
