#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vextrel {

// One key position or key-lock position. A plain value: copying it copies
// every slot and the text.
struct KeyDef
{
    std::int16_t KeyNo = 0; // the position it was stored for; carried, never used to address
    std::int16_t CodeIndex = 0; // single key / key lock: index into the code tables
    std::int16_t AttrIndex = 0; // single key / key lock: index into the attribute tables
    std::array<std::int16_t, 17> Codes {}; // string: code indices in slots 1..16, slot 0 unused;
                                           // 0 or negative means "no code"
    std::string Text; // free text, 8-bit bytes, carried unchanged
    bool IsString = false;

    bool operator==(const KeyDef &) const = default;
};

} // namespace vextrel
