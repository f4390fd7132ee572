#include "link/commandbytes.h"

#include <numeric>

namespace vextrel {

namespace {

std::uint8_t codeByte(const KeyTables &tables, int codeIndex)
{
    return entryByte(entryAt(tables.MakeCodeKeyTable, codeIndex));
}

std::uint8_t attrByte(const KeyTables &tables, int attrIndex)
{
    return entryByte(entryAt(tables.AttrKeyTable, attrIndex));
}

std::uint8_t matrixByte(const KeyTables &tables, int key)
{
    return entryByte(entryAt(tables.MatrixTable, key));
}

} // namespace

std::uint8_t lockNumberByte(int lock)
{
    return entryByte(std::to_string(lock));
}

std::vector<std::uint8_t> keyLockBytes(const KeyTables &tables, int lock, int codeIndex,
                                       int attrIndex)
{
    return {CmdLockEntry, lockNumberByte(lock), codeByte(tables, codeIndex),
            attrByte(tables, attrIndex)};
}

std::vector<std::uint8_t> singleKeyBytes(const KeyTables &tables, int key, int codeIndex,
                                         int attrIndex)
{
    return {CmdAddress, matrixByte(tables, key), CmdKeyEntry, codeByte(tables, codeIndex),
            attrByte(tables, attrIndex)};
}

std::vector<std::uint8_t> stringKeyBytes(const KeyTables &tables, int key,
                                         const std::array<std::int16_t, 17> &codes)
{
    // The key entry points at a string numbered like the key position itself;
    // the string is then stored under that number.
    const auto keyNumber = static_cast<std::uint8_t>(key & 0xFF);
    std::vector<std::uint8_t> bytes {
        CmdAddress, matrixByte(tables, key), CmdKeyEntry, 0x00, keyNumber, CmdAddress, keyNumber,
        CmdCodeList};
    for (int slot = 1; slot <= StringSlots; ++slot) {
        if (codes[static_cast<std::size_t>(slot)] > 0)
            bytes.push_back(codeByte(tables, codes[static_cast<std::size_t>(slot)]));
    }
    bytes.push_back(ListEnd);
    return bytes;
}

std::vector<std::uint8_t> keyDelayBytes(std::uint8_t value)
{
    return {CmdAddress, KeyDelayAddress, CmdCodeList, value, ListEnd};
}

std::string keyLockMessage(const KeyTables &tables, int lock, int codeIndex, int attrIndex)
{
    return "Set Key Lock Define OK\r\r[" + std::to_string(lock) + "="
        + entryAt(tables.MakeCodeKeyTable, codeIndex) + entryAt(tables.AttrKeyTable, attrIndex)
        + "]";
}

std::string singleKeyMessage(const KeyTables &tables, int key, int codeIndex, int attrIndex)
{
    return "Set Single Key  OK\r\r[" + entryAt(tables.MatrixTable, key) + "="
        + entryAt(tables.MakeCodeKeyTable, codeIndex) + entryAt(tables.AttrKeyTable, attrIndex)
        + "]";
}

std::vector<std::uint8_t> runStepBytes(const KeyTables &tables, int step)
{
    if (step >= 1 && step <= KeyCount) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(step)];
        if (def.IsString)
            return stringKeyBytes(tables, step, def.Codes);
        return singleKeyBytes(tables, step, def.CodeIndex, def.AttrIndex);
    }
    if (step > KeyCount && step <= RunPositions) {
        const int lock = step - KeyCount;
        const KeyDef &def = tables.LockTable[static_cast<std::size_t>(lock)];
        return keyLockBytes(tables, lock, def.CodeIndex, def.AttrIndex);
    }
    return {};
}

std::vector<int> programAllPlanMs(const KeyTables &tables)
{
    std::vector<int> plan;
    plan.reserve(RunPositions);
    for (int step = 1; step <= RunPositions; ++step) {
        const auto bytes = static_cast<int>(runStepBytes(tables, step).size());
        plan.push_back(2 * PositionDelayMs + bytes * ByteDelayMs);
    }
    return plan;
}

long long programAllWaitMs(const KeyTables &tables)
{
    const auto plan = programAllPlanMs(tables);
    return std::accumulate(plan.begin(), plan.end(), 0LL);
}

} // namespace vextrel
