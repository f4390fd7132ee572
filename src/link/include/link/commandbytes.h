#pragma once

#include "core/tables.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

// Command bytes the keyboard understands (written to the data port 0x60).
inline constexpr std::uint8_t CmdAddress = 0xEA; // followed by one address byte
inline constexpr std::uint8_t CmdKeyEntry = 0xE9; // followed by code byte, attribute byte
inline constexpr std::uint8_t CmdCodeList = 0xE8; // followed by code bytes and a 0x00
inline constexpr std::uint8_t CmdLockEntry = 0xEB; // followed by lock number, code, attribute
inline constexpr std::uint8_t CmdEnable = 0xF4; // enable scanning; closes every sequence
inline constexpr std::uint8_t ListEnd = 0x00; // ends a code list
inline constexpr std::uint8_t KeyDelayAddress = 0x81; // address of the key delay setting
inline constexpr int MaxListCodes = 16; // codes a string can hold

// Pacing of the protocol, in milliseconds.
inline constexpr int ByteDelayMs = 100; // after every byte but the closing 0xF4
inline constexpr int PositionDelayMs = 180; // before and after each position of a whole run

// Positions of a whole-keyboard run: keys 1..78, then key-lock positions 1..6.
inline constexpr int RunPositions = KeyCount + LockCount; // 84

// The second byte of a key-lock command: the decimal digits of the lock
// number read as hexadecimal (lock 6 gives 0x06, lock 12 would give 0x12).
std::uint8_t lockNumberByte(int lock);

// The bytes of each command before the closing 0xF4, as CommandFrame takes
// them. Indices outside their table read as empty entries (0x00).
std::vector<std::uint8_t> keyLockBytes(const KeyTables &tables, int lock, int codeIndex,
                                       int attrIndex);
std::vector<std::uint8_t> singleKeyBytes(const KeyTables &tables, int key, int codeIndex,
                                         int attrIndex);
std::vector<std::uint8_t> stringKeyBytes(const KeyTables &tables, int key,
                                         const std::array<std::int16_t, 17> &codes);
std::vector<std::uint8_t> keyDelayBytes(std::uint8_t value);

// The confirmation texts shown before a single key or key-lock command: the
// fixed text, two carriage returns and the table texts as stored, e.g.
// "Set Key Lock Define OK\r\r[3=1C02]" and "Set Single Key  OK\r\r[1a=1C00]".
std::string keyLockMessage(const KeyTables &tables, int lock, int codeIndex, int attrIndex);
std::string singleKeyMessage(const KeyTables &tables, int key, int codeIndex, int attrIndex);

// The bytes (before 0xF4) that a whole run sends for run position step:
// 1..78 are the keys, 79..84 the key-lock positions 1..6.
std::vector<std::uint8_t> runStepBytes(const KeyTables &tables, int step);

// Whether run step sends different bytes for before than for after.
bool runStepDiffers(const KeyTables &before, const KeyTables &after, int step);

// The run steps (1..84, in run order) whose bytes differ between two sets
// of definitions over the same tables: what a keyboard that holds before
// lacks of after. Only the bytes count, not the free text or the slots a
// definition does not send.
std::vector<int> differingRunSteps(const KeyTables &before, const KeyTables &after);

// The run steps a run must send so that a keyboard holding before ends up
// holding what a whole run of after leaves: the differing steps, and each
// later key whose matrix byte one of them writes too (in a whole run the
// later key's entry is the one that stays; with the shipped matrix table no
// two keys share a byte).
std::vector<int> runStepsToSend(const KeyTables &before, const KeyTables &after);

// A run step in words: "key 12" for steps 1..78, "key-lock position 3"
// for 79..84.
std::string runStepName(int step);

// Run steps (in run order) in words, consecutive ones as ranges: "key 5",
// "keys 1 to 12", "keys 3 and 40", "keys 3, 7 and 40 to 42",
// "keys 40 to 78 and key-lock positions 1 to 6", "key-lock position 6".
std::string runStepsText(std::span<const int> steps);

// Paced time of each of the 84 positions of a whole run in milliseconds:
// 2 x 180 around it plus 100 per byte before 0xF4.
std::vector<int> programAllPlanMs(const KeyTables &tables);
long long programAllWaitMs(const KeyTables &tables);

} // namespace vextrel
