// A keyboard that answers: the run bracketing of a port that takes the
// keyboard over, the replies in the trace, the acknowledgement of the closing
// 0xF4, a keyboard reset, a byte the controller refuses.
#include "linktestutil.h"

#include "core/programallscope.h"
#include "link/commandbytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace vextrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using test::exampleTables;
using test::LinkHarness;

// The emulated keyboard, answering each data byte as answer() says (the
// answer is read after the byte's wait), counting its runs, and refusing
// a byte or a run on request.
class AnsweringKeyboard : public EmulatedKeyboard
{
public:
    std::function<Bytes(std::uint8_t)> answer = [](std::uint8_t) {
        return Bytes {0xFA};
    };
    int runsBegun = 0;
    int runsEnded = 0;
    bool refuseRun = false;
    std::string endError;
    int refuseByte = -1; // the number of the data-port write to refuse, counted from 0
    int writes = 0;
    std::vector<int> waitsAsked; // the waitMs of each readReplies that waits for a byte

    bool beginRun() override
    {
        if (refuseRun)
            return false;
        ++runsBegun;
        return true;
    }
    std::string endRun() override
    {
        ++runsEnded;
        return endError;
    }
    std::string errorText() const override
    {
        if (refuseRun)
            return "the port is in use by vextrel (process 42)";
        if (m_failed)
            return "the keyboard controller did not take the byte (Input/output error)";
        return EmulatedKeyboard::errorText();
    }
    bool readsReplies() const override { return true; }
    std::vector<std::uint8_t> readReplies(int waitMs, std::optional<std::uint8_t> until) override
    {
        if (until)
            waitsAsked.push_back(waitMs);
        Bytes out(m_pendingReplies.begin(), m_pendingReplies.end());
        m_pendingReplies.clear();
        return out;
    }
    void SetPortVal(std::uint16_t port, std::uint8_t value) override
    {
        if (port == DataPort) {
            m_failed = writes++ == refuseByte;
            if (m_failed)
                return;
            for (const std::uint8_t reply : answer(value))
                m_pendingReplies.push_back(reply);
        }
        EmulatedKeyboard::SetPortVal(port, value);
    }
    bool writeFailed() const override { return m_failed; }

private:
    std::deque<std::uint8_t> m_pendingReplies;
    bool m_failed = false;
};

// QEMU's keyboard: it knows 00 and F4 and asks for every other byte again.
Bytes qemuAnswer(std::uint8_t byte)
{
    return {static_cast<std::uint8_t>(byte == 0x00 || byte == 0xF4 ? 0xFA : 0xFE)};
}

struct AnsweringHarness
{
    AnsweringHarness()
    {
        link.setTrace(&trace);
        link.setWaitStrategy([](int) {});
    }
    AnsweringKeyboard keyboard;
    KeyboardLink link {keyboard};
    TraceRecorder trace;
};

TEST(KeyboardReplies, TracedAfterTheWaitOfTheByteTheyFollowAndCounted)
{
    AnsweringHarness h;
    h.keyboard.answer = qemuAnswer;
    ASSERT_TRUE(h.link.sendKeyDelay(90));
    EXPECT_EQ(h.trace.lines,
              (Lines {"in 21 B8", "out 21 BA", "out 60 EA", "wait 100", "reply FE", "out 60 81",
                      "wait 100", "reply FE",  "out 60 E8", "wait 100", "reply FE", "out 60 5A",
                      "wait 100", "reply FE",  "out 60 00", "wait 100", "reply FA", "out 60 F4",
                      "reply FA", "in 21 BA",  "out 21 B8"}));
    // A resend request is logged, never answered: the bytes are the command's, once.
    EXPECT_EQ(h.trace.dataBytes(), (Bytes {0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4}));
    EXPECT_EQ(h.link.replies().acknowledgements, 2);
    EXPECT_EQ(h.link.replies().resendRequests, 4);
    EXPECT_EQ(h.link.replies().other, 0);
    EXPECT_EQ(h.keyboard.runsBegun, 1);
    EXPECT_EQ(h.keyboard.runsEnded, 1);
}

TEST(KeyboardReplies, KeysTypedDuringTheRunAreLoggedNotPassedOn)
{
    AnsweringHarness h;
    // The user types "a" (make 1E, break 9E) and left Shift (make 2A, break
    // AA): that AA is a key, not a reset.
    h.keyboard.answer = [](std::uint8_t byte) {
        if (byte == 0xEA)
            return Bytes {0xFA, 0x1E, 0x9E};
        if (byte == 0x81)
            return Bytes {0xFA, 0x2A, 0xAA};
        return Bytes {0xFA};
    };
    ASSERT_TRUE(h.link.sendKeyDelay(1));
    EXPECT_EQ(h.link.replies().other, 4);
    EXPECT_EQ(h.link.replies().resets, 0);
    EXPECT_EQ(h.trace.dataBytes(), (Bytes {0xEA, 0x81, 0xE8, 0x01, 0x00, 0xF4}));
}

// A command whose closing F4 is not acknowledged fails: a keyboard that is
// not there must never be reported as programmed.
TEST(KeyboardReplies, NoAcknowledgementOfTheClosingF4IsAFailure)
{
    struct Case
    {
        const char *name;
        std::function<Bytes(std::uint8_t)> answer;
        bool check;
        bool succeeds;
    };
    const Case cases[] = {
        {"silent keyboard", [](std::uint8_t) { return Bytes {}; }, true, false},
        {"F4 asked again", [](std::uint8_t) { return Bytes {0xFE}; }, true, false},
        {"silent keyboard, check off", [](std::uint8_t) { return Bytes {}; }, false, true},
        {"acknowledged", [](std::uint8_t) { return Bytes {0xFA}; }, true, true},
    };
    for (const Case &c : cases) {
        AnsweringHarness h;
        h.keyboard.answer = c.answer;
        h.link.setAcknowledgeCheck(c.check);
        const Status status = h.link.sendKeyDelay(90);
        EXPECT_EQ(static_cast<bool>(status), c.succeeds) << c.name << ": " << status.describe();
        if (!c.succeeds) {
            EXPECT_NE(status.describe().find("did not acknowledge"), std::string::npos)
                << status.describe();
        }
        // Every byte went out once either way, and the port was given back.
        EXPECT_EQ(h.trace.dataBytes(), (Bytes {0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4})) << c.name;
        EXPECT_EQ(h.keyboard.runsEnded, 1) << c.name;
        // The F4's answer is waited for only while the check is on.
        ASSERT_EQ(h.keyboard.waitsAsked.size(), 1u) << c.name;
        EXPECT_EQ(h.keyboard.waitsAsked[0] > 0, c.check) << c.name;
    }
}

TEST(KeyboardReplies, AResetStopsTheCommandAfterTheByteItAnswered)
{
    AnsweringHarness h;
    h.keyboard.answer = [](std::uint8_t byte) {
        return byte == 0x81 ? Bytes {0xAA} : Bytes {0xFA};
    };
    const Status status = h.link.sendKeyDelay(90);
    ASSERT_FALSE(status);
    EXPECT_NE(status.describe().find("reset itself"), std::string::npos) << status.describe();
    EXPECT_NE(status.describe().find("after 2 of the command's 5 bytes"), std::string::npos)
        << status.describe();
    // Nothing more of the command, but the closing F4 and the mask.
    EXPECT_EQ(h.trace.dataBytes(), (Bytes {0xEA, 0x81, 0xF4}));
    EXPECT_EQ(h.trace.lines.back(), "out 21 B8");
    EXPECT_EQ(h.link.replies().resets, 1);
}

TEST(KeyboardReplies, AResetStopsAWholeRunAtItsPosition)
{
    AnsweringHarness h;
    KeyTables tables = exampleTables();
    int frames = 0;
    h.keyboard.answer = [&frames](std::uint8_t byte) {
        if (byte == 0xF4)
            ++frames;
        return frames == 2 && byte == 0xEA ? Bytes {0xAA} : Bytes {0xFA};
    };
    const Status status = h.link.programAllPositions(tables, {});
    ASSERT_FALSE(status);
    EXPECT_NE(status.describe().find("key 3: the keyboard reset itself"), std::string::npos)
        << status.describe();
    EXPECT_NE(status.describe().find("Keys 1 to 2 were programmed"), std::string::npos)
        << status.describe();
    EXPECT_EQ(h.keyboard.runsBegun, 1);
    EXPECT_EQ(h.keyboard.runsEnded, 1);
}

TEST(KeyboardReplies, ARefusedByteStopsTheCommand)
{
    AnsweringHarness h;
    h.keyboard.refuseByte = 2; // E8
    const Status status = h.link.sendKeyDelay(90);
    ASSERT_FALSE(status);
    EXPECT_NE(status.describe().find("sending stopped after 2 of its 5 bytes: the keyboard "
                                     "controller did not take the byte"),
              std::string::npos)
        << status.describe();
    EXPECT_EQ(h.keyboard.runsEnded, 1);
}

// The port is taken once for a whole run, not per position, and given back
// whatever happened.
TEST(KeyboardRuns, OneRunPerCommandBracketsEverySequence)
{
    AnsweringHarness h;
    KeyTables tables = exampleTables();
    ASSERT_TRUE(h.link.programAllPositions(tables, {}));
    EXPECT_EQ(h.keyboard.runsBegun, 1);
    EXPECT_EQ(h.keyboard.runsEnded, 1);
    // Every data byte and every closing F4 was answered once.
    EXPECT_EQ(h.link.replies().acknowledgements, static_cast<int>(h.trace.dataBytes().size()));

    ASSERT_TRUE(h.link.ProgramSingleKey(tables, 27, 43, 2));
    ASSERT_TRUE(h.link.sendKeyDelay(40));
    EXPECT_EQ(h.keyboard.runsBegun, 3);
    EXPECT_EQ(h.keyboard.runsEnded, 3);
}

TEST(KeyboardRuns, ARefusedRunSendsNothingAndSaysWhy)
{
    AnsweringHarness h;
    h.keyboard.refuseRun = true;
    KeyTables tables = exampleTables();
    for (const Status &status : {h.link.sendKeyDelay(90), h.link.programAllPositions(tables, {})}) {
        ASSERT_FALSE(status);
        EXPECT_EQ(status.describe(),
                  "nothing was sent to the keyboard: the port is in use by vextrel (process 42)");
    }
    EXPECT_TRUE(h.trace.dataBytes().empty());
    EXPECT_EQ(h.keyboard.runsEnded, 0);
}

TEST(KeyboardRuns, AKeyboardNotGivenBackFailsTheCommand)
{
    AnsweringHarness h;
    h.keyboard.endError = "the PS/2 keyboard port serio0 could not be handed back";
    const Status status = h.link.sendKeyDelay(90);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.describe(),
              "the command went out, but the PS/2 keyboard port serio0 could not be handed back");
    EXPECT_EQ(h.trace.dataBytes(), (Bytes {0xEA, 0x81, 0xE8, 0x5A, 0x00, 0xF4}));
}

// The emulated keyboard reads no replies: its traces have no reply lines and
// no run changes them.
TEST(KeyboardRuns, TheEmulatedKeyboardsTraceHasNoReplies)
{
    LinkHarness h;
    ASSERT_TRUE(h.link.sendKeyDelay(90));
    EXPECT_EQ(h.trace.lines, test::frameTrace(0xB8, {0xEA, 0x81, 0xE8, 0x5A, 0x00}));
    EXPECT_EQ(h.link.replies().acknowledgements, 0);
}

} // namespace
} // namespace vextrel
