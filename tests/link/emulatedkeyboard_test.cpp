/*
 * Tests EmulatedKeyboard, a port backend that records writes instead of touching hardware. It
 * keeps the mask register written to port 0x21 and decodes the bytes written to data port 0x60
 * into programmed keys, strings, locks and a held key delay. It logs each byte or port use it
 * would not accept as a protocol error. Each sequence must open access, set the IRQ1 bit of the
 * mask, write the bytes, clear the bit again and close access. The send helper follows that order,
 * and the tests on malformed streams check which state survives and which errors appear.
 */
#include "link/emulatedkeyboard.h"

#include "link/trace.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes bytes to the data port inside an open, masked access.
void send(EmulatedKeyboard &keyboard, const Bytes &bytes)
{
    ASSERT_TRUE(keyboard.InitializeWinIo());
    // Bit 0x02 of the mask register masks IRQ1. A data byte such as 0xF4 written while it is clear
    // is logged as a protocol error.
    keyboard.SetPortVal(0x21, keyboard.GetPortVal(0x21) | 0x02);
    for (const auto byte : bytes)
        keyboard.SetPortVal(0x60, byte);
    // This clears only bit 0x02, giving the mask back with its other bits as they were read.
    keyboard.SetPortVal(0x21, keyboard.GetPortVal(0x21) & 0xFD);
    keyboard.ShutdownWinIo();
}

TEST(EmulatedKeyboard, StartsIdleWithIrq1Unmasked)
{
    EmulatedKeyboard keyboard;
    // The trace test shows the initial mask is 0xB8, with the IRQ1 bit clear.
    EXPECT_EQ(keyboard.maskRegister() & 0x02, 0);
    EXPECT_TRUE(keyboard.keys().empty());
    EXPECT_TRUE(keyboard.locks().empty());
    EXPECT_FALSE(keyboard.heldKeyDelay());
    EXPECT_TRUE(keyboard.scanningEnabled());
    EXPECT_FALSE(keyboard.isHardware());
    EXPECT_EQ(keyboard.describe(), "Emulated keyboard: nothing is sent to hardware");
}

TEST(EmulatedKeyboard, MaskRegisterReadsWhatWasLastWritten)
{
    EmulatedKeyboard keyboard;
    ASSERT_TRUE(keyboard.InitializeWinIo());
    for (const std::uint8_t value : {0x00, 0xFF, 0x5A}) {
        keyboard.SetPortVal(0x21, value);
        EXPECT_EQ(keyboard.GetPortVal(0x21), value);
    }
    // Reads of ports with no emulated register return 0xFF.
    EXPECT_EQ(keyboard.GetPortVal(0x99), 0xFF); // nothing there
}

TEST(EmulatedKeyboard, DecodesEachCommand)
{
    EmulatedKeyboard keyboard;
    send(keyboard, {0xEA, 0x1A, 0xE9, 0x1C, 0x02, 0xF4});
    send(keyboard, {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x1C, 0x99, 0x00, 0xF4});
    send(keyboard, {0xEB, 0x06, 0x1C, 0x02, 0xF4});
    send(keyboard, {0xEA, 0x81, 0xE8, 0x00, 0x00, 0xF4}); // a delay of 0 is a value, not the end
    EXPECT_EQ(keyboard.keys().at(0x1A), (EmulatedKey {false, 0x1C, 0x02, {}}));
    // A string key stores its string number and the codes of that string, looked up when it is
    // decoded.
    EXPECT_EQ(keyboard.keys().at(0x18), (EmulatedKey {true, 0x00, 0x01, {0x12, 0x1C, 0x99}}));
    EXPECT_EQ(keyboard.locks().at(0x06), (EmulatedLock {0x1C, 0x02}));
    EXPECT_EQ(keyboard.heldKeyDelay(), 0);
    // Only matrix addresses 0x1A and 0x18 count as keys; the string address 0x01 and the delay
    // address 0x81 do not.
    EXPECT_EQ(keyboard.keys().size(), 2u);
    EXPECT_TRUE(keyboard.protocolErrors().empty());
    EXPECT_TRUE(keyboard.scanningEnabled());
}

TEST(EmulatedKeyboard, LaterCommandsReplaceEarlierOnes)
{
    EmulatedKeyboard keyboard;
    send(keyboard, {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x00, 0xF4});
    send(keyboard, {0xEA, 0x18, 0xE9, 0x1C, 0x00, 0xF4}); // now a single key
    EXPECT_EQ(keyboard.keys().at(0x18), (EmulatedKey {false, 0x1C, 0x00, {}}));
    // The string itself stays stored; a new one of the same number replaces it
    // and every key that plays it.
    send(keyboard, {0xEA, 0x20, 0xE9, 0x00, 0x01, 0xF4});
    // Key 0x20 plays string 0x01, whose codes {0x12} were stored by the first send even though key
    // 0x18 was later overwritten.
    EXPECT_EQ(keyboard.keys().at(0x20).codes, (Bytes {0x12}));
    send(keyboard, {0xEA, 0x01, 0xE8, 0x99, 0x99, 0x00, 0xF4});
    EXPECT_EQ(keyboard.keys().at(0x20).codes, (Bytes {0x99, 0x99}));
}

// Gives the expected state after one malformed stream. The counts include the lock sent before the
// stream, and problems must match the error log exactly and in order.
struct MalformedCase
{
    const char *name;
    Bytes bytes;
    std::size_t keys;
    std::size_t locks;
    bool scanning;
    std::vector<std::string> problems;
};

// Test names show the case, not its bytes.
void PrintTo(const MalformedCase &c, std::ostream *out)
{
    *out << c.name;
}

class MalformedStreamTest : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedStreamTest, EndsInTheDocumentedState)
{
    const MalformedCase &c = GetParam();
    EmulatedKeyboard keyboard;
    // Lock 1 is programmed cleanly first, so every case can check that a bad stream leaves earlier
    // state untouched.
    send(keyboard, {0xEB, 0x01, 0x1C, 0x00, 0xF4}); // held before, must survive
    send(keyboard, c.bytes);
    EXPECT_EQ(keyboard.keys().size(), c.keys);
    EXPECT_EQ(keyboard.locks().size(), c.locks);
    EXPECT_EQ(keyboard.locks().at(1), (EmulatedLock {0x1C, 0x00}));
    EXPECT_EQ(keyboard.scanningEnabled(), c.scanning);
    EXPECT_EQ(keyboard.protocolErrors(), c.problems);
}

// A key entry needs two data bytes and a lock entry three. In EnableInsideAnEntryIsData the 0xF4
// is taken as the attribute, so the key is stored but scanning stays off. In
// AddressForgottenAtEnable the 0xF4 drops the pending 0x1A address before the entry arrives. A
// cut-short lock entry stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Streams, MalformedStreamTest,
    ::testing::Values(
        MalformedCase {
            "StrayBytes",
            {0x12, 0x00, 0xF4},
            0,
            1,
            true,
            {"byte 12 outside any command, ignored", "byte 00 outside any command, ignored"}},
        MalformedCase {"EntryWithoutAddress",
                       {0xE9, 0x1C, 0x02, 0xF4},
                       0,
                       1,
                       true,
                       {"key entry 1C 02 without an address, discarded"}},
        MalformedCase {"AddressForgottenAtEnable",
                       {0xEA, 0x1A, 0xF4, 0xE9, 0x1C, 0x02, 0xF4},
                       0,
                       1,
                       true,
                       {"key entry 1C 02 without an address, discarded"}},
        MalformedCase {"ListWithoutAddress",
                       {0xE8, 0x1C, 0x00, 0xF4},
                       0,
                       1,
                       true,
                       {"code list 1C without an address, discarded"}},
        MalformedCase {"ListTooLong",
                       {0xEA, 0x02, 0xE8, 1,  2,  3,  4,  5,    6,    7,    8,    9,
                        10,   11,   12,   13, 14, 15, 16, 0xEB, 0x03, 0x1C, 0x00, 0xF4},
                       0,
                       2, // the byte after the 16th code starts a command of its own
                       true,
                       {"code list longer than 16 codes, discarded"}},
        MalformedCase {"DelayNotTerminated",
                       {0xEA, 0x81, 0xE8, 0x05, 0xF4},
                       0,
                       1,
                       true,
                       {"key delay 05 not followed by 00, discarded"}},
        MalformedCase {"EnableInsideAnEntryIsData",
                       {0xEA, 0x1A, 0xE9, 0x1C, 0xF4},
                       1,
                       1,
                       false, // the sequence never closed
                       {}},
        MalformedCase {"EnableMissing", {0xEA, 0x1A, 0xE9, 0x1C, 0x02}, 1, 1, false, {}},
        MalformedCase {"LockEntryCutShort", {0xEB, 0x02, 0x1C}, 0, 1, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EmulatedKeyboard, ACutShortCommandSwallowsTheNextSequence)
{
    // Data bytes go by position, as the keyboard counts them: what follows an
    // incomplete entry completes it, and the keyboard recovers at the next 0xF4.
    EmulatedKeyboard keyboard;
    send(keyboard, {0xEA, 0x1A, 0xE9, 0x1C});
    // A pending command survives ShutdownWinIo and the end of the send, so the next sequence
    // continues it.
    EXPECT_TRUE(keyboard.commandPending());
    send(keyboard, {0xEB, 0x02, 0x1C, 0x02, 0xF4});
    // 0xEB fills the attribute slot of the unfinished entry. The rest of the lock command, 02 1C
    // 02, then falls outside any command.
    EXPECT_EQ(keyboard.keys().at(0x1A), (EmulatedKey {false, 0x1C, 0xEB, {}}));
    EXPECT_FALSE(keyboard.commandPending());
    EXPECT_TRUE(keyboard.scanningEnabled());
    EXPECT_EQ(keyboard.protocolErrors(),
              (std::vector<std::string> {"byte 02 outside any command, ignored",
                                         "byte 1C outside any command, ignored",
                                         "byte 02 outside any command, ignored"}));
}

TEST(EmulatedKeyboard, NotesPortUseItWouldNotAccept)
{
    EmulatedKeyboard keyboard;
    keyboard.SetPortVal(0x60, 0xEA); // no access
    // Without open access, reading port 0x21 returns 0xFF and is logged.
    EXPECT_EQ(keyboard.GetPortVal(0x21), 0xFF);
    ASSERT_TRUE(keyboard.InitializeWinIo());
    keyboard.SetPortVal(0x60, 0xF4); // IRQ1 not masked
    // Port 0x64 is accepted by neither side of the protocol, so the write is only noted.
    keyboard.SetPortVal(0x64, 0xAA); // not a port of the protocol
    EXPECT_EQ(keyboard.protocolErrors(),
              (std::vector<std::string> {"write of EA to port 60 without port access, ignored",
                                         "read of port 21 without port access",
                                         "byte F4 sent while IRQ1 was not masked",
                                         "write of AA to port 64 ignored"}));
    EXPECT_FALSE(keyboard.commandPending()); // the EA never arrived
}

TEST(EmulatedKeyboard, DeniedAccess)
{
    EmulatedKeyboard keyboard;
    keyboard.setAccessDenied(true);
    EXPECT_FALSE(keyboard.InitializeWinIo());
    // Denial without a reason still yields a non-empty default error text, and a later successful
    // InitializeWinIo clears it.
    EXPECT_FALSE(keyboard.errorText().empty());
    keyboard.setAccessDenied(true, "because");
    EXPECT_EQ(keyboard.errorText(), "because");
    keyboard.setAccessDenied(false);
    EXPECT_TRUE(keyboard.InitializeWinIo());
    EXPECT_TRUE(keyboard.errorText().empty());
}

TEST(EmulatedKeyboard, TracesThePortEventsItReceives)
{
    EmulatedKeyboard keyboard;
    TraceRecorder trace;
    keyboard.setTrace(&trace);
    send(keyboard, {0xEA, 0x0B});
    // The trace reads the mask as B8, writes B8 | 02 = BA, writes the data bytes, reads BA again,
    // and restores B8 with & FD. dataBytes() keeps only the port 0x60 writes.
    EXPECT_EQ(trace.lines,
              (std::vector<std::string> {"in 21 B8", "out 21 BA", "out 60 EA", "out 60 0B",
                                         "in 21 BA", "out 21 B8"}));
    EXPECT_EQ(trace.dataBytes(), (Bytes {0xEA, 0x0B}));
}

TEST(EmulatedKeyboard, DescribesWhatItHolds)
{
    EmulatedKeyboard keyboard;
    EXPECT_NE(keyboard.describeContents().find("keys: none programmed"), std::string::npos);
    send(keyboard,
         {0xEA, 0x1A, 0xE9, 0x1C, 0x02, 0xF4, 0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12,
          0x99, 0x00, 0xF4, 0xEB, 0x03, 0x1C, 0x02, 0xF4, 0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4});
    // The delay byte 0x5A prints as decimal 90. Matrix keys are listed in ascending order, and a
    // string key lists its number and its codes.
    EXPECT_EQ(keyboard.describeContents(),
              "key delay: 90\n"
              "scanning: enabled\n"
              "matrix 18: string 01: 12 99\n"
              "matrix 1A: code 1C attribute 02\n"
              "lock 03: code 1C attribute 02\n");
}

TEST(PortAccessFactory, NamesTheBackends)
{
    std::string error;
    const auto sim = makePortAccess("sim", &error);
    ASSERT_TRUE(sim);
    EXPECT_FALSE(sim->isHardware());
    // The hardware backend is never made here: tests do not go near real ports.
    EXPECT_FALSE(makePortAccess("com1", &error));
    // An unknown backend name returns no object, and the error text lists the accepted names.
    EXPECT_EQ(error, "unknown port 'com1' (use sim, hw or ioport)");
}

} // namespace
} // namespace vextrel
