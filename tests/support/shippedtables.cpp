/*
 * Loads the tables from the build's data folder and keeps the load status beside them.
 */
#include "testsupport/shippedtables.h"

namespace vextrel::test {

std::unique_ptr<LoadedTables> loadShippedTables()
{
    auto loaded = std::make_unique<LoadedTables>();
    loaded->status = LoadTables(loaded->tables, VEXTREL_DATA_DIR);
    return loaded;
}

} // namespace vextrel::test
