/*
 * Drives programAllPositions over tables in which every position sends something, and checks the
 * exact trace, the waits, the progress values and the keyboard state afterwards. FailingPorts
 * wraps the emulated keyboard and refuses access after a set number of opens, so tests can stop a
 * run at a chosen position and check the message prefix that names it. Other tests check that the
 * ProgramAllScope flag is held for the whole run and released only by whoever set it. The last
 * test checks that the shipped settings program every key without report warnings.
 */
#include "link/commandbytes.h"
#include "link/keyboardlink.h"
#include "link/programmedreport.h"

#include "core/programallscope.h"
#include "core/settingsfile.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

#include <optional>

namespace vextrel {
namespace {

using test::frameTrace;
using test::LinkHarness;
using Lines = std::vector<std::string>;

// Every key a single key with code 43 ("1C") at matrix byte 0x10 + key, key
// 5 a string, key 9 a single key in the shift state whose Codes slots hold
// leftovers, and the six lock positions with code 106 ("99").
KeyTables runTables()
{
    KeyTables tables = test::uniformRunTables();
    tables.KeyTable[5].IsString = true;
    tables.KeyTable[5].Codes[1] = 55;
    tables.KeyTable[5].Codes[2] = 106;
    tables.KeyTable[9].Codes[1] = 55; // not a string: sent as a single key
    tables.KeyTable[9].AttrIndex = 2;
    return tables;
}

// Forwards to an emulated keyboard but refuses access from the n-th frame on.
class FailingPorts : public PortAccess
{
public:
    // allowed counts how many InitializeWinIo calls succeed. Each call decrements it, and once it
    // is used up the wrapped keyboard is not opened at all.
    FailingPorts(EmulatedKeyboard &keyboard, int allowed)
        : m_keyboard(keyboard)
        , m_allowed(allowed)
    {
    }
    bool InitializeWinIo() override { return m_allowed-- > 0 && m_keyboard.InitializeWinIo(); }
    std::uint8_t GetPortVal(std::uint16_t port) override { return m_keyboard.GetPortVal(port); }
    void SetPortVal(std::uint16_t port, std::uint8_t value) override
    {
        m_keyboard.SetPortVal(port, value);
    }
    void ShutdownWinIo() override { m_keyboard.ShutdownWinIo(); }
    // The failure message of a refused run must contain this text.
    std::string errorText() const override { return "device gone"; }
    std::string describe() const override { return "failing"; }

private:
    EmulatedKeyboard &m_keyboard;
    int m_allowed;
};

TEST(ProgramAll, SendsEveryPositionInOrderWithItsWaits)
{
    LinkHarness h;
    KeyTables tables = runTables();
    ASSERT_TRUE(h.link.programAllPositions(tables, {}));

    // The bytes of each position as the protocol gives them.
    auto position = [](const std::vector<std::uint8_t> &bytes) {
        Lines lines {"wait 180"};
        for (auto &line : frameTrace(0xB8, bytes))
            lines.push_back(line);
        lines.push_back("wait 180");
        return lines;
    };
    Lines expected;
    long long waitedMs = 0;
    auto add = [&](const std::vector<std::uint8_t> &bytes) {
        for (auto &line : position(bytes))
            expected.push_back(line);
        // Each position is two 180 ms waits around one frame. A single key costs 2 × 180 + 5 × 100
        // = 860 ms, and the 11-byte key 5 string costs 1460 ms.
        waitedMs += 2 * 180 + 100 * static_cast<long long>(bytes.size());
    };
    for (int key = 1; key <= KeyCount; ++key) {
        const auto matrix = static_cast<std::uint8_t>(0x10 + key);
        if (key == 5) // a string: its entry points at string 5, which holds 12 99
            add({0xEA, matrix, 0xE9, 0x00, 0x05, 0xEA, 0x05, 0xE8, 0x12, 0x99, 0x00});
        else
            add({0xEA, matrix, 0xE9, 0x1C, std::uint8_t(key == 9 ? 0x02 : 0x00)});
    }
    for (int lock = 1; lock <= LockCount; ++lock)
        add({0xEB, std::uint8_t(lock), 0x99, 0x00});
    EXPECT_EQ(h.trace.lines, expected);
    EXPECT_EQ(h.waitedMs, waitedMs);
    // The time plan the command line shows is the time the run waits.
    EXPECT_EQ(programAllWaitMs(tables), waitedMs);

    // Spot checks of what runStepBytes stands for.
    EXPECT_EQ(runStepBytes(tables, 1), (std::vector<std::uint8_t> {0xEA, 0x11, 0xE9, 0x1C, 0x00}));
    EXPECT_EQ(runStepBytes(tables, 5).size(), 11u); // the string
    EXPECT_EQ(runStepBytes(tables, 9), (std::vector<std::uint8_t> {0xEA, 0x19, 0xE9, 0x1C, 0x02}));
    // Step 84 is the sixth lock, after the 78 keys.
    EXPECT_EQ(runStepBytes(tables, 84), (std::vector<std::uint8_t> {0xEB, 0x06, 0x99, 0x00}));
}

TEST(ProgramAll, KeyboardHoldsEveryPositionAfterwards)
{
    LinkHarness h;
    KeyTables tables = runTables();
    ASSERT_TRUE(h.link.programAllPositions(tables, {}));
    EXPECT_EQ(h.keyboard.keys().size(), 78u);
    EXPECT_EQ(h.keyboard.keys().at(0x15), (EmulatedKey {true, 0x00, 0x05, {0x12, 0x99}}));
    EXPECT_EQ(h.keyboard.keys().at(0x19), (EmulatedKey {false, 0x1C, 0x02, {}}));
    EXPECT_EQ(h.keyboard.locks().size(), 6u);
    EXPECT_EQ(h.keyboard.locks().at(6), (EmulatedLock {0x99, 0x00}));
    EXPECT_TRUE(h.keyboard.scanningEnabled());
    EXPECT_TRUE(h.keyboard.protocolErrors().empty());
}

TEST(ProgramAll, ReportsTheProgressBarValues)
{
    LinkHarness h;
    KeyTables tables = runTables();
    std::vector<int> values;
    std::vector<std::size_t> linesAt;
    ASSERT_TRUE(h.link.programAllPositions(tables, [&](int value) {
        values.push_back(value);
        linesAt.push_back(h.trace.lines.size());
    }));
    std::vector<int> expected;
    // There are 85 values for 84 positions: value 79 is reported on its own, between key 78 and
    // lock 1.
    for (int value = 1; value <= 85; ++value)
        expected.push_back(value);
    EXPECT_EQ(values, expected);
    // Each value comes after its position's closing mask write, before the wait after it.
    EXPECT_EQ(h.trace.lines[linesAt[0] - 1].rfind("out 21", 0), 0u);
    EXPECT_EQ(h.trace.lines[linesAt[0]], "wait 180");
    // 79 follows the wait after key 78, before the wait ahead of key-lock position 1.
    EXPECT_EQ(linesAt[78], linesAt[77] + 1);
    EXPECT_EQ(h.trace.lines[linesAt[78]], "wait 180");
}

TEST(ProgramAll, FlagIsSetForTheRunAndNoConfirmationIsShown)
{
    // Alone, and inside a run the caller holds (as the main window does).
    for (const bool callerHoldsTheRun : {false, true}) {
        LinkHarness h;
        KeyTables tables = runTables();
        std::optional<ProgramAllScope> caller;
        if (callerHoldsTheRun)
            caller.emplace(tables);
        int waitsWithoutFlag = 0;
        h.onWait = [&](int) {
            // Counts the waits made while the flag is not set for these tables; zero means the
            // flag covers every wait of the run.
            waitsWithoutFlag += ProgramAllScope::running(tables) ? 0 : 1;
        };
        ASSERT_TRUE(h.link.programAllPositions(tables, {}));
        EXPECT_EQ(waitsWithoutFlag, 0);
        EXPECT_TRUE(h.confirmations.empty());
        // The link clears the flag only when it set it itself.
        EXPECT_EQ(ProgramAllScope::running(tables), callerHoldsTheRun);
        EXPECT_FALSE(h.link.busy());
        caller.reset();
        EXPECT_FALSE(ProgramAllScope::running(tables));
    }
}

TEST(ProgramAll, RefusedAccessFailsBeforeAnythingIsSent)
{
    for (const bool callerHoldsTheRun : {false, true}) {
        LinkHarness h;
        h.keyboard.setAccessDenied(true, "run as root");
        KeyTables tables = runTables();
        std::optional<ProgramAllScope> caller;
        if (callerHoldsTheRun)
            caller.emplace(tables);
        std::vector<int> values;
        // With access refused from the start, no progress is reported and the flag stays as the
        // caller had it.
        const Status status
            = h.link.programAllPositions(tables, [&](int v) { values.push_back(v); });
        EXPECT_FALSE(status);
        EXPECT_NE(status.message.find("run as root"), std::string::npos);
        EXPECT_TRUE(h.trace.lines.empty());
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(ProgramAllScope::running(tables), callerHoldsTheRun);
        caller.reset();
        EXPECT_FALSE(ProgramAllScope::running(tables));
    }
}

TEST(ProgramAll, StopsAtTheFirstFailureAndClearsTheFlag)
{
    // One probe, then 40 key frames succeed; key 41 is refused.
    EmulatedKeyboard keyboard;
    FailingPorts ports(keyboard, 1 + 40);
    KeyboardLink link(ports);
    link.setWaitStrategy([](int) {});
    KeyTables tables = runTables();
    std::vector<int> values;
    const Status status = link.programAllPositions(tables, [&](int v) { values.push_back(v); });
    EXPECT_FALSE(status);
    // The message starts with the failing position and carries the port error text. Progress stops
    // at 40, and only 40 keys are held.
    EXPECT_EQ(status.message.rfind("key 41: ", 0), 0u) << status.message;
    EXPECT_NE(status.message.find("device gone"), std::string::npos);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 40);
    EXPECT_FALSE(ProgramAllScope::running(tables));
    EXPECT_EQ(keyboard.keys().size(), 40u);
    EXPECT_TRUE(keyboard.locks().empty());
    EXPECT_FALSE(link.busy());
}

TEST(ProgramAll, FailureAtALockPositionNamesIt)
{
    EmulatedKeyboard keyboard;
    // 81 opens cover the probe, 78 keys and locks 1 and 2, so lock 3 is the first refusal.
    // Expecting position 3 also means the progress step between keys and locks opens no access.
    FailingPorts ports(keyboard, 1 + 78 + 2);
    KeyboardLink link(ports);
    link.setWaitStrategy([](int) {});
    KeyTables tables = runTables();
    const Status status = link.programAllPositions(tables, {});
    EXPECT_EQ(status.message.rfind("key-lock position 3: ", 0), 0u) << status.message;
    EXPECT_EQ(keyboard.locks().size(), 2u);
}

TEST(ProgramAll, ShippedDefaultSettingsReachTheKeyboard)
{
    KeyTables tables;
    // LoadTables reads the settings from the data directory given as VEXTREL_DATA_DIR.
    ASSERT_TRUE(LoadTables(tables, VEXTREL_DATA_DIR));
    LinkHarness h;
    ASSERT_TRUE(h.link.programAllPositions(tables, {}));
    EXPECT_EQ(h.keyboard.locks().size(), 6u);
    EXPECT_TRUE(h.keyboard.protocolErrors().empty());
    for (int key = 1; key <= KeyCount; ++key) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(key)];
        const auto matrix = entryByte(tables.MatrixTable[static_cast<std::size_t>(key)]);
        ASSERT_TRUE(h.keyboard.keys().contains(matrix)) << "key " << key;
        const EmulatedKey &held = h.keyboard.keys().at(matrix);
        // A string key is held with code 00 and its string number as attr, so only single keys are
        // compared against the tables.
        if (!def.IsString) {
            EXPECT_EQ(held.code, entryByte(entryAt(tables.MakeCodeKeyTable, def.CodeIndex)));
            EXPECT_EQ(held.attr, entryByte(entryAt(tables.AttrKeyTable, def.AttrIndex)));
        }
    }
    const std::string report = describeProgrammedKeyboard(h.keyboard, tables);
    EXPECT_EQ(report.find("not programmed"), std::string::npos) << report;
    EXPECT_EQ(report.find("warning"), std::string::npos) << report;
}

} // namespace
} // namespace vextrel
