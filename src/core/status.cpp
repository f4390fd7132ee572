#include "core/status.h"

namespace vextrel {

std::string Status::describe() const
{
    if (ok)
        return "ok";
    std::string text;
    if (!file.empty()) {
        text += file;
        if (line > 0)
            text += ':' + std::to_string(line);
        text += ": ";
    }
    return text + message;
}

} // namespace vextrel
