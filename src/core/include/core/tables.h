#pragma once

#include "core/keydef.h"
#include "core/status.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

inline constexpr int KeyCount = 78; // key positions 1..78, 6 rows of 13
inline constexpr int LockCount = 6; // key-lock positions 1..6
inline constexpr int GridRows = 6;
inline constexpr int GridColumns = 13;
inline constexpr int StringSlots = 16; // Codes slots 1..16
inline constexpr int CaptionCount = 124; // KeyCaptions entries 0..123 are built in
inline constexpr int AttrShift = 2; // the attribute index of the shift state

// The whole program state that every window reads and writes: the key and
// key-lock definitions and the code vocabulary. Plain data on purpose; the
// GUI uses the one program-wide instance from appTables(), tests build their own.
struct KeyTables
{
    std::array<KeyDef, 81> KeyTable {}; // positions 1..78 used
    std::array<KeyDef, 7> LockTable {}; // positions 1..6 used
    std::array<std::string, 201> MakeCodeTable {}; // code names
    std::array<std::string, 201> MakeCodeKeyTable {}; // code bytes, two hex digits
    std::array<std::string, 31> AttrTable {}; // attribute state names
    std::array<std::string, 31> AttrKeyTable {}; // attribute bytes, two hex digits
    std::array<std::string, 81> MatrixTable {}; // matrix byte of key position p, 1..78
    std::array<std::string, 201> KeyCaptions {}; // on-screen key captions, 0..123
    std::string UnshiftedChars;
    std::string ShiftedChars;
    bool ProgramAllRunning = false; // set and cleared only by ProgramAllScope
};

// The program-wide instance.
KeyTables &appTables();

// Table entry at index, or an empty text when the index lies outside the
// table (hand-edited settings files can hold any 16-bit number).
template<std::size_t N>
const std::string &entryAt(const std::array<std::string, N> &table, int index)
{
    static const std::string empty;
    if (index < 0 || index >= static_cast<int>(N))
        return empty;
    return table[static_cast<std::size_t>(index)];
}

// Byte table entries (MakeCodeKeyTable, AttrKeyTable, MatrixTable) are meant
// to hold two hexadecimal digits in either case, blanks around them allowed.
bool isHexByteEntry(std::string_view text);

// The byte an entry goes out as when the keyboard is programmed, and the one
// rule by which a byte entry is read anywhere: blanks around the text are
// ignored, the leading run of hexadecimal digits (either case) is read as a
// number of which only the low 8 bits are kept ("7c" is 0x7C, "123" 0x23); an
// entry that does not start with a hexadecimal digit, like an empty one, gives
// 0x00. Nothing past the text is read.
std::uint8_t entryByte(std::string_view text);

// Index of the first MakeCodeTable entry exactly equal to name, or -1.
std::int16_t FindCodeIndex(const KeyTables &tables, const std::string &name);

// The file names, in the order they are loaded.
inline constexpr const char *AttrFile = "attr.txt";
inline constexpr const char *AttrKeyFile = "attrkey.txt";
inline constexpr const char *MatrixFile = "matrix.txt";
inline constexpr const char *MakeCodeFile = "makecode.txt";
inline constexpr const char *MakeCodeKeyFile = "makecodekey.txt";
inline constexpr const char *DefaultSettingsFile = "default.txt";

// Fills everything from the five table files and default.txt found in dir,
// and the built-in captions. On failure the status names the file; the
// caller ends the program, which cannot work without them.
Status LoadTables(KeyTables &tables, const std::filesystem::path &dir);

// Row and column (both from 0) of key position p.
inline int keyRow(int p)
{
    return (p - 1) / GridColumns;
}
inline int keyColumn(int p)
{
    return (p - 1) % GridColumns;
}

} // namespace vextrel
