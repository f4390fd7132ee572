/*
 * Builds a plain-text report of what an emulated keyboard holds. It walks every key position,
 * finds the position's matrix byte through the matrix table, and describes the entry stored under
 * that byte with names from the code and attribute tables. It then adds one line per key lock, the
 * held-key delay, and any entries stored under matrix or lock bytes that no position uses. It ends
 * with warnings for scanning left disabled and for each protocol error. The helpers in the
 * anonymous namespace turn bytes into names by a linear search of parallel tables.
 */
#include "link/programmedreport.h"

#include "core/numbers.h"
#include "link/commandbytes.h"
#include "link/trace.h"

#include <cstdio>
#include <set>

namespace vextrel {

namespace {

// The bytes and names arrays run in parallel. The first index whose name and byte entry are both
// non-empty and whose byte matches wins, so if two entries give 1C, the lower index names it. With
// no match the result is "?".
template<std::size_t N>
std::string nameOf(const std::array<std::string, N> &bytes, const std::array<std::string, N> &names,
                   std::uint8_t byte)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (!names[i].empty() && !bytes[i].empty() && entryByte(bytes[i]) == byte)
            return names[i];
    }
    return "?";
}

std::string codeName(const KeyTables &tables, std::uint8_t byte)
{
    return nameOf(tables.MakeCodeKeyTable, tables.MakeCodeTable, byte);
}

std::string attrName(const KeyTables &tables, std::uint8_t byte)
{
    return nameOf(tables.AttrKeyTable, tables.AttrTable, byte);
}

std::string describeKey(const KeyTables &tables, const EmulatedKey &key)
{
    // A single entry prints its code and attribute bytes followed by their names. A string entry
    // prints each code byte, then all their names in parentheses.
    if (!key.isString)
        return "single " + upperHex(key.code) + " " + upperHex(key.attr) + " ("
            + codeName(tables, key.code) + ", " + attrName(tables, key.attr) + ")";
    std::string text = "string";
    std::string names;
    // Appended piece by piece: " " + a string made GCC 12 warn of an
    // overlapping copy in the hardened release build (a -Wrestrict false
    // positive).
    for (const auto code : key.codes) {
        text += ' ';
        text += upperHex(code);
        // The names are separated by single spaces with none at the front. The hex part gets a
        // leading space per code because it follows the word "string".
        if (!names.empty())
            names += ' ';
        names += codeName(tables, code);
    }
    // A string with no codes still reports itself, as "string (no codes)".
    if (key.codes.empty())
        return text + " (no codes)";
    return text + " (" + names + ")";
}

} // namespace

std::string describeProgrammedKeyboard(const EmulatedKeyboard &keyboard, const KeyTables &tables)
{
    std::string text;
    // Collects the matrix byte of every key position, so the loop near the end can list entries
    // held under any other byte.
    std::set<std::uint8_t> usedMatrix;
    for (int key = 1; key <= KeyCount; ++key) {
        const std::uint8_t matrix = entryByte(entryAt(tables.MatrixTable, key));
        usedMatrix.insert(matrix);
        // "key %2d [XX] " needs well under 32 characters.
        char head[32];
        std::snprintf(head, sizeof head, "key %2d [%s] ", key, upperHex(matrix).c_str());
        text += head;
        const auto it = keyboard.keys().find(matrix);
        text += it == keyboard.keys().end() ? std::string("not programmed")
                                            : describeKey(tables, it->second);
        text += "\n";
    }
    for (int lock = 1; lock <= LockCount; ++lock) {
        text += "lock " + std::to_string(lock) + " ";
        // Locks are stored under lockNumberByte of their 1-based number, not under the number
        // itself.
        const auto it = keyboard.locks().find(lockNumberByte(lock));
        if (it == keyboard.locks().end())
            text += "not programmed";
        else
            text += "single " + upperHex(it->second.code) + " " + upperHex(it->second.attr) + " ("
                + codeName(tables, it->second.code) + ", " + attrName(tables, it->second.attr)
                + ")";
        text += "\n";
    }
    const auto delay = keyboard.heldKeyDelay();
    text += "key delay " + (delay ? std::to_string(*delay) : std::string("not set")) + "\n";
    for (const auto &[matrix, key] : keyboard.keys()) {
        if (!usedMatrix.contains(matrix))
            text += "matrix " + upperHex(matrix) + " (no key position) " + describeKey(tables, key)
                + "\n";
    }
    for (const auto &[lock, entry] : keyboard.locks()) {
        // Lock bytes outside the range from lockNumberByte(1) to lockNumberByte(LockCount) are
        // listed as having no position, without table names.
        if (lock < lockNumberByte(1) || lock > lockNumberByte(LockCount))
            text += "lock byte " + upperHex(lock) + " (no key-lock position) single "
                + upperHex(entry.code) + " " + upperHex(entry.attr) + "\n";
    }
    if (!keyboard.scanningEnabled())
        text += "warning: the keyboard was left with scanning disabled\n";
    for (const auto &problem : keyboard.protocolErrors())
        text += "warning: " + problem + "\n";
    return text;
}

} // namespace vextrel
