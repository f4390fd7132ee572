// The legend command of a build without Qt (VEXTREL_GUI=OFF): the sheet is
// drawn with Qt's painter, which such a build does not have.
#include "app/cli.h"

#include <cstdio>

namespace vextrel::cli {

int runLegend(const std::vector<std::string> &, const Context &context)
{
    std::fputs("vextrel: this build has no legend sheet: it was built without Qt\n", context.err);
    return ExitUserError;
}

} // namespace vextrel::cli
