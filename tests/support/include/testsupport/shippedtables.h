#pragma once

#include "core/status.h"
#include "core/tables.h"

#include <memory>

namespace vextrel::test {

// The tables loaded from the source tree's data folder, where the tests and
// benchmarks start from. Check status before use.
struct LoadedTables
{
    KeyTables tables;
    Status status;
};
std::unique_ptr<LoadedTables> loadShippedTables();

} // namespace vextrel::test
