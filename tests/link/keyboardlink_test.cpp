/*
 * Checks KeyboardLink against an emulated keyboard through LinkHarness. Each command is compared
 * with the full port trace that frameTrace builds, and the keyboard's resulting state and
 * protocol-error list are checked too. Further tests cover the port 0x21 mask write and its
 * restore around each frame, and confirmations shown before any port is touched but suppressed
 * while a ProgramAllScope covers the same tables. Others cover refusal of a second command while
 * one is running, and cleanup when access is refused or a wait throws. Waits only advance the
 * harness clock, and its onWait and onConfirm hooks let a test act in the middle of a command.
 */
#include "link/keyboardlink.h"

#include "core/programallscope.h"
#include "link/commandbytes.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

using test::frameTrace;
using test::LinkHarness;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Builds a 17-slot code array with slot 0 left zero and the given values in slots 1 onward, in
// order. Slots past the last value stay zero, and the string tests show the link sends nothing for
// them.
std::array<std::int16_t, 17> slots(std::initializer_list<std::int16_t> values)
{
    std::array<std::int16_t, 17> codes {};
    std::size_t slot = 1;
    for (const auto value : values)
        codes[slot++] = value;
    return codes;
}

TEST(KeyboardLink, SingleKeyWorkedExample)
{
    LinkHarness h;
    const KeyTables tables = test::exampleTables();
    // Key 27 has matrix text "1a", code 43 maps to "1C" and attribute 2 to "02", so the frame
    // carries EA 1A E9 1C 02. Each of the five bytes is followed by a 100 ms wait, giving the 500
    // ms checked below.
    ASSERT_TRUE(h.link.ProgramSingleKey(tables, 27, 43, 2));
    EXPECT_EQ(h.trace.lines, frameTrace(0xB8, {0xEA, 0x1A, 0xE9, 0x1C, 0x02}));
    EXPECT_EQ(h.waitedMs, 500);
    EXPECT_EQ(h.keyboard.keys().at(0x1A), (EmulatedKey {false, 0x1C, 0x02, {}}));
    EXPECT_TRUE(h.keyboard.protocolErrors().empty());
    EXPECT_FALSE(h.link.busy());
}

// One ProgramStringKey case: the key position, the 17-slot code array, and the data bytes expected
// between the mask writes, without the closing F4 that frameTrace appends.
struct StringCase
{
    const char *name;
    int key;
    std::array<std::int16_t, 17> codes;
    Bytes expected;
};

// Test names show the case, not its bytes.
void PrintTo(const StringCase &c, std::ostream *out)
{
    *out << c.name;
}

class StringKeyTest : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(StringKeyTest, SendsTheDescribedBytes)
{
    LinkHarness h;
    const StringCase &c = GetParam();
    // Each expected stream is two commands in one frame. EA <matrix byte> E9 00 <key number>
    // points the key at the string numbered like the key, then EA <key number> E8 <code bytes> 00
    // fills that string. For key 1 with codes 55, 43, 106 that is EA 18 E9 00 01 then EA 01 E8 12
    // 1C 99 00; key 78 uses 4E as its string number.
    ASSERT_TRUE(h.link.ProgramStringKey(test::exampleTables(), c.key, c.codes));
    EXPECT_EQ(h.trace.lines, frameTrace(0xB8, c.expected));
    EXPECT_TRUE(h.confirmations.empty()); // strings never ask
    EXPECT_TRUE(h.keyboard.protocolErrors().empty());
}

// Zero and negative slots are dropped rather than sent: {55, -1, 106} loses one byte, and 15 zeros
// before 43 leave only 1C. An empty array still sends both commands, with an empty code list.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringKeyTest,
    ::testing::Values(
        StringCase {"ThreeCodes",
                    1,
                    slots({55, 43, 106}),
                    {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x1C, 0x99, 0x00}},
        StringCase {"NegativeSlotSkipped",
                    1,
                    slots({55, -1, 106}),
                    {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x99, 0x00}},
        StringCase {"ZeroSlotsSkippedLaterSlotsSent",
                    1,
                    slots({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 43}),
                    {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x1C, 0x00}},
        StringCase {
            "NoCodes", 27, slots({}), {0xEA, 0x1A, 0xE9, 0x00, 0x1B, 0xEA, 0x1B, 0xE8, 0x00}},
        StringCase {"LastPosition",
                    78,
                    slots({43}),
                    {0xEA, 0x7D, 0xE9, 0x00, 0x4E, 0xEA, 0x4E, 0xE8, 0x1C, 0x00}},
        StringCase {"SixteenCodes",
                    1,
                    slots({43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 55}),
                    {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C,
                     0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x1C, 0x12, 0x00}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyboardLink, KeyLockNumberIsTheSecondByte)
{
    const KeyTables tables = test::exampleTables();
    for (int lock = 1; lock <= 6; ++lock) {
        LinkHarness h;
        // ProgramKeyLock sends EB, the lock number as given, the code byte and the attribute byte,
        // then the closing F4. Each lock gets a fresh harness, so earlier locks cannot leak into
        // the state checked.
        ASSERT_TRUE(h.link.ProgramKeyLock(tables, lock, 43, 2));
        EXPECT_EQ(h.trace.dataBytes(),
                  (Bytes {0xEB, static_cast<std::uint8_t>(lock), 0x1C, 0x02, 0xF4}));
        EXPECT_EQ(h.keyboard.locks().at(static_cast<std::uint8_t>(lock)),
                  (EmulatedLock {0x1C, 0x02}));
    }
}

TEST(KeyboardLink, KeyDelayCommand)
{
    for (const int value : {0, 1, 40, 90, 255}) {
        LinkHarness h;
        // The key delay goes out like a string command to address 0x81: EA 81 E8 <value> 00, with
        // 0 and 255 the edges of the accepted range.
        ASSERT_TRUE(h.link.sendKeyDelay(value));
        EXPECT_EQ(h.trace.lines,
                  frameTrace(0xB8, {0xEA, 0x81, 0xE8, static_cast<std::uint8_t>(value), 0x00}));
        EXPECT_EQ(h.keyboard.heldKeyDelay(), value);
        EXPECT_TRUE(h.keyboard.keys().empty()); // address 0x81 is not a key
    }
}

TEST(KeyboardLink, KeyDelayOutsideAByteSendsNothing)
{
    for (const int value : {-1, 256, 100000}) {
        LinkHarness h;
        // Values that do not fit a byte are rejected before any port access: the status names the
        // range, the trace stays empty and the keyboard holds no delay.
        const Status status = h.link.sendKeyDelay(value);
        EXPECT_FALSE(status);
        EXPECT_NE(status.message.find("0 to 255"), std::string::npos) << status.message;
        EXPECT_TRUE(h.trace.lines.empty());
        EXPECT_FALSE(h.keyboard.heldKeyDelay());
    }
}

// Contents of the mask register before a frame, the value written when masking (before, with bit
// 0x02 set) and the value written when restoring.
struct MaskCase
{
    const char *name;
    std::uint8_t before;
    std::uint8_t masked; // written in step 2
    std::uint8_t after; // written in step 5
};

// Test names show the case, not its bytes.
void PrintTo(const MaskCase &c, std::ostream *out)
{
    *out << c.name;
}

class FrameMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(FrameMaskTest, MasksIrq1ThenPutsItBackAsFound)
{
    LinkHarness h;
    h.keyboard.setMaskRegister(GetParam().before);
    const Bytes bytes {0xEA, 0x81, 0xE8, 0x05, 0x00};
    // Only the two writes to port 0x21 are compared. For example 0x5D has bit 0x02 clear, so the
    // frame writes 0x5F and then 0x5D. With 0x02 already set, both writes are 0x02, so the frame
    // never clears a bit that was set before it.
    ASSERT_TRUE(h.link.CommandFrame(bytes));
    const auto mask = test::linesStartingWith(h.trace.lines, "out 21");
    ASSERT_EQ(mask.size(), 2u);
    EXPECT_EQ(mask[0], test::portLine("out", 0x21, GetParam().masked));
    EXPECT_EQ(mask[1], test::portLine("out", 0x21, GetParam().after));
    EXPECT_EQ(h.keyboard.maskRegister(), GetParam().after);
    EXPECT_TRUE(h.keyboard.protocolErrors().empty()); // every data byte went out masked
}

INSTANTIATE_TEST_SUITE_P(Masks, FrameMaskTest,
                         ::testing::Values(MaskCase {"Irq1UnmaskedBefore", 0xB8, 0xBA, 0xB8},
                                           MaskCase {"AllMasked", 0xFF, 0xFF, 0xFF},
                                           MaskCase {"NothingMasked", 0x00, 0x02, 0x00},
                                           MaskCase {"OnlyIrq1Masked", 0x02, 0x02, 0x02},
                                           MaskCase {"OtherBitsKept", 0x5D, 0x5F, 0x5D}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeyboardLink, FrameWritesBackOtherMaskBitsAsReadWhenUnmasking)
{
    // Someone else changes other bits of the mask while the bytes go out: the
    // frame keeps their change and only puts IRQ1 back.
    for (const std::uint8_t before : {std::uint8_t(0xB8), std::uint8_t(0xFF)}) {
        LinkHarness h;
        h.keyboard.setMaskRegister(before);
        // The link waits after each data byte, so this change happens while bit 0x02 is held set
        // by the frame.
        h.onWait = [&](int) {
            h.keyboard.setMaskRegister(0x43);
        };
        ASSERT_TRUE(h.link.sendKeyDelay(7));
        const auto mask = test::linesStartingWith(h.trace.lines, "out 21");
        ASSERT_EQ(mask.size(), 2u);
        // The wait leaves 0x43 in the register. The restore takes that read value with bit 0x02
        // cleared, plus bit 0x02 as it was before the frame, so 0xB8 gives 0x41 and 0xFF gives
        // 0x43. The last read of port 0x21 shows the restore starts from a fresh read.
        EXPECT_EQ(mask[1], test::portLine("out", 0x21, (0x43 & ~0x02) | (before & 0x02)));
        EXPECT_EQ(test::linesStartingWith(h.trace.lines, "in 21").back(), "in 21 43");
    }
}

TEST(KeyboardLink, EmptyFrameSendsOnlyTheEnableByte)
{
    LinkHarness h;
    // An empty byte list still masks, sends the closing F4 without a wait, then reads and restores
    // the mask, so the clock stays at 0.
    ASSERT_TRUE(h.link.CommandFrame({}));
    EXPECT_EQ(h.trace.lines, frameTrace(0xB8, {}));
    EXPECT_EQ(h.waitedMs, 0);
}

TEST(KeyboardLink, ConfirmationsBeforeAnyPortIsTouched)
{
    LinkHarness h;
    const KeyTables tables = test::exampleTables();
    // If onConfirm never ran, the value stays 99 and the first check fails.
    std::size_t linesAtConfirm = 99;
    h.onConfirm = [&] {
        linesAtConfirm = h.trace.lines.size();
    };

    ASSERT_TRUE(h.link.ProgramKeyLock(tables, 3, 43, 2));
    EXPECT_EQ(linesAtConfirm, 0u);
    // Cleared so that the second line count covers this command alone.
    h.trace.lines.clear();
    ASSERT_TRUE(h.link.ProgramSingleKey(tables, 27, 43, 0));
    EXPECT_EQ(linesAtConfirm, 0u);
    // Each message shows the lock number or matrix text, then the code and attribute bytes;
    // attribute 0 gives 00 in the second.
    EXPECT_EQ(h.confirmations,
              (Lines {"Set Key Lock Define OK\r\r[3=1C02]", "Set Single Key  OK\r\r[1a=1C00]"}));
}

TEST(KeyboardLink, NoConfirmationWhileProgramAllRunsButTheSameBytes)
{
    KeyTables quiet = test::exampleTables();
    // The scope marks only the quiet tables object. Calls passing a fresh copy of the example
    // tables still ask, which shows the link checks the tables it is given.
    const ProgramAllScope run(quiet);
    LinkHarness asked, silent;
    ASSERT_TRUE(asked.link.ProgramSingleKey(test::exampleTables(), 27, 43, 2));
    ASSERT_TRUE(asked.link.ProgramKeyLock(test::exampleTables(), 6, 43, 2));
    ASSERT_TRUE(silent.link.ProgramSingleKey(quiet, 27, 43, 2));
    ASSERT_TRUE(silent.link.ProgramKeyLock(quiet, 6, 43, 2));
    EXPECT_EQ(asked.confirmations.size(), 2u);
    EXPECT_TRUE(silent.confirmations.empty());
    EXPECT_EQ(silent.trace.lines, asked.trace.lines);
}

TEST(KeyboardLink, WithoutConfirmCallbackCommandsStillRun)
{
    EmulatedKeyboard keyboard;
    KeyboardLink link(keyboard);
    // No confirm callback is set here, and the wait strategy does nothing.
    link.setWaitStrategy([](int) {});
    ASSERT_TRUE(link.ProgramSingleKey(test::exampleTables(), 27, 43, 2));
    EXPECT_EQ(keyboard.keys().at(0x1A).code, 0x1C);
}

TEST(KeyboardLink, RefusedAccessFailsAndSendsNothing)
{
    const KeyTables tables = test::exampleTables();
    const std::vector<std::function<Status(KeyboardLink &)>> commands {
        [&](KeyboardLink &l) { return l.ProgramSingleKey(tables, 27, 43, 2); },
        [&](KeyboardLink &l) { return l.ProgramKeyLock(tables, 1, 43, 2); },
        [&](KeyboardLink &l) { return l.ProgramStringKey(tables, 1, slots({43})); },
        [&](KeyboardLink &l) { return l.sendKeyDelay(90); },
        [&](KeyboardLink &l) { return l.CommandFrame(Bytes {0xEA}); },
    };
    for (const auto &command : commands) {
        LinkHarness h;
        // Every command, including a raw CommandFrame, must stop at the access step. The text
        // given to setAccessDenied reaches the message, the status carries no file or line, and
        // nothing is traced, confirmed or left busy.
        h.keyboard.setAccessDenied(true, "no CAP_SYS_RAWIO");
        const Status status = command(h.link);
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.file.empty());
        EXPECT_EQ(status.line, 0);
        EXPECT_NE(status.message.find("no CAP_SYS_RAWIO"), std::string::npos) << status.message;
        EXPECT_TRUE(h.trace.lines.empty());
        EXPECT_TRUE(h.confirmations.empty()) << "an OK message for bytes never sent";
        EXPECT_TRUE(h.keyboard.protocolErrors().empty());
        EXPECT_FALSE(h.link.busy());
    }
}

TEST(KeyboardLink, SecondSequenceDuringAWaitIsRefusedNotMixedIn)
{
    const KeyTables tables = test::exampleTables();
    const std::vector<std::function<Status(KeyboardLink &)>> intruders {
        [&](KeyboardLink &l) { return l.ProgramSingleKey(tables, 1, 55, 0); },
        [&](KeyboardLink &l) { return l.ProgramKeyLock(tables, 2, 55, 0); },
        [&](KeyboardLink &l) { return l.ProgramStringKey(tables, 1, slots({55})); },
        [&](KeyboardLink &l) { return l.sendKeyDelay(3); },
        [&](KeyboardLink &l) {
            return l.CommandFrame(Bytes {0xEA, 0x01});
        },
        [&](KeyboardLink &l) {
            // programAllPositions takes its tables by non-const reference, so it gets a copy of
            // the const tables.
            KeyTables copy = tables;
            return l.programAllPositions(copy, {});
        },
    };
    for (const auto &intruder : intruders) {
        LinkHarness h;
        std::vector<Status> refused;
        // The hook acts only on the first wait, which follows the first data byte of the
        // single-key frame, so every intruder meets a busy link. A refused call must leave the
        // trace exactly as one single-key frame.
        h.onWait = [&](int) {
            if (refused.empty()) {
                EXPECT_TRUE(h.link.busy());
                refused.push_back(intruder(h.link));
            }
        };
        ASSERT_TRUE(h.link.ProgramSingleKey(tables, 27, 43, 2));
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_FALSE(refused[0]);
        EXPECT_NE(refused[0].message.find("another keyboard command is still running"),
                  std::string::npos);
        EXPECT_EQ(h.trace.lines, frameTrace(0xB8, {0xEA, 0x1A, 0xE9, 0x1C, 0x02}));
        EXPECT_FALSE(h.link.busy());
        // The link takes commands again once the first one has finished.
        EXPECT_TRUE(h.link.sendKeyDelay(1));
    }
}

TEST(KeyboardLink, SequenceStartedFromTheConfirmationIsRefused)
{
    // The confirmation box runs its own event loop; the link is already busy.
    LinkHarness h;
    const KeyTables tables = test::exampleTables();
    Status inner;
    // The confirmation runs inside ProgramKeyLock before its frame, so a command started from it
    // meets a busy link, and the keyboard ends with no key delay held.
    h.onConfirm = [&] {
        inner = h.link.sendKeyDelay(5);
    };
    ASSERT_TRUE(h.link.ProgramKeyLock(tables, 1, 43, 2));
    EXPECT_FALSE(inner);
    EXPECT_FALSE(h.keyboard.heldKeyDelay());
}

TEST(KeyboardLink, PaceDelayIsAllowedDuringASequenceAndTraced)
{
    LinkHarness h;
    bool nested = false;
    // PaceDelay does not check the busy flag, so a nested call from inside a wait runs. Its line
    // appears right after the outer one's, which shows the trace line is written before the wait
    // strategy runs.
    h.onWait = [&](int) {
        if (!nested) {
            nested = true;
            h.link.PaceDelay(10); // the window's own pauses keep working
        }
    };
    h.link.PaceDelay(180);
    h.link.PaceDelay(0);
    h.link.PaceDelay(-5);
    // Negative delays are passed on as 0: 180 + 10 + 0 + 0 = 190 ms.
    EXPECT_EQ(h.trace.lines, (Lines {"wait 180", "wait 10", "wait 0", "wait 0"}));
    EXPECT_EQ(h.waitedMs, 190);
}

TEST(KeyboardLink, ThrowingWaitStillUnmasksAndFreesTheLink)
{
    LinkHarness h;
    // The wait after the first data byte throws. The exception reaches the caller, yet the mask is
    // back at 0xB8, access is shut and busy is cleared, so all three are undone on the unwinding
    // path as well.
    h.onWait = [](int) {
        throw std::runtime_error("window closed");
    };
    EXPECT_THROW(h.link.sendKeyDelay(5), std::runtime_error);
    EXPECT_EQ(h.keyboard.maskRegister(), 0xB8);
    EXPECT_FALSE(h.keyboard.accessOpen());
    EXPECT_FALSE(h.link.busy());
}

TEST(KeyboardLink, EmptyWaitStrategyRestoresTheDefault)
{
    EmulatedKeyboard keyboard;
    KeyboardLink link(keyboard);
    TraceRecorder trace;
    link.setTrace(&trace);
    int replacedWaits = 0;
    link.setWaitStrategy([&](int) { ++replacedWaits; });
    link.setWaitStrategy({});
    // An empty strategy kept as it is would throw bad_function_call; the one
    // it replaces must not run any more.
    EXPECT_NO_THROW(link.PaceDelay(0));
    EXPECT_EQ(replacedWaits, 0);
    // The default strategy still goes through PaceDelay's trace line.
    EXPECT_EQ(trace.lines, (Lines {"wait 0"}));
}

} // namespace
} // namespace vextrel
