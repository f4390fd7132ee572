#include "core/modifiers.h"

namespace vextrel {

namespace {

struct ModifierBytes
{
    const char *modifier;
    std::array<std::uint8_t, 2> makes; // 0x00: no second make byte
    std::uint8_t release;
    int breakIndex; // MakeCodeTable index of the break's name
};

// The keyboard's own codes for the modifiers in a string (the code table
// holds them at the indices the string editor's modifier buttons use).
constexpr std::array<ModifierBytes, 4> Modifiers = {{
    {"Shift", {0x12, 0x59}, 0x99, 106},
    {"Ctrl", {0x14, 0x00}, 0x9A, 107},
    {"Alt (left)", {0x11, 0x00}, 0x9B, 108},
    {"Alt (right)", {0xA0, 0x00}, 0xA1, 110},
}};

// Collapses runs of blanks, so that "ctrl  break" reads as "ctrl break".
std::string singleBlanks(const std::string &text)
{
    std::string result;
    for (const char c : text) {
        if (c == ' ' && !result.empty() && result.back() == ' ')
            continue;
        result += c;
    }
    return result;
}

} // namespace

std::vector<HeldModifier> heldModifiers(const KeyTables &tables,
                                        const std::array<std::int16_t, 17> &codes)
{
    std::vector<HeldModifier> held;
    for (const ModifierBytes &modifier : Modifiers) {
        int firstUnreleased = 0; // slot of the first make since the last break
        for (int slot = 1; slot <= StringSlots; ++slot) {
            const std::int16_t code = codes[static_cast<std::size_t>(slot)];
            if (code <= 0)
                continue;
            const std::string &entry = entryAt(tables.MakeCodeKeyTable, code);
            // An empty or unreadable entry goes out as 00, which is no modifier.
            const std::uint8_t byte = entryByte(entry);
            if (byte == 0x00)
                continue;
            if (byte == modifier.release)
                firstUnreleased = 0;
            else if ((byte == modifier.makes[0] || byte == modifier.makes[1])
                     && firstUnreleased == 0)
                firstUnreleased = slot;
        }
        if (firstUnreleased == 0)
            continue;
        const std::int16_t code = codes[static_cast<std::size_t>(firstUnreleased)];
        held.push_back({modifier.modifier, firstUnreleased, code,
                        entryAt(tables.MakeCodeTable, code),
                        entryAt(tables.MakeCodeTable, modifier.breakIndex)});
    }
    return held;
}

std::string heldModifierMessage(const HeldModifier &held)
{
    const std::string release
        = held.breakName.empty() ? "break of " + held.modifier : singleBlanks(held.breakName);
    return singleBlanks(held.makeName) + " in code slot " + std::to_string(held.slot) + " has no "
        + release + " after it: the keyboard would leave " + held.modifier
        + " held after playing the string";
}

} // namespace vextrel
