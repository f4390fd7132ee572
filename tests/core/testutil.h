#pragma once

#include "core/tables.h"
#include "testsupport/files.h"
#include "testsupport/shippedtables.h"

#include <initializer_list>
#include <string>

namespace vextrel::test {

// Joins lines with CR LF, with a line end after the last one.
std::string crlf(std::initializer_list<std::string> lines);

} // namespace vextrel::test
