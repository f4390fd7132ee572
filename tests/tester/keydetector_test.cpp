// The key tester's detection without a window: keys named and lit across
// ticks, what it carries over while a modifier is held, what it shows and
// when, and the keyboard state table at the opening.
#include "tester/keydetector.h"
#include "tester/keystate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vextrel;

namespace {

// Key states with a hook before every reading, to act while a tick runs.
class HookedKeys : public KeyStates
{
public:
    std::function<void(int code)> beforeReading;

    std::int16_t GetAsyncKeyState(int code) override
    {
        if (beforeReading)
            beforeReading(code);
        return KeyStates::GetAsyncKeyState(code);
    }
};

// A window that records what the detection shows, with a grid of captions.
class RecordingView : public DetectionView
{
public:
    bool open = true;
    std::array<std::string, KeyCount> captions;
    std::string label;
    std::string notice;
    std::array<int, 3> readings {};
    std::vector<int> lit;
    int labelChanges = 0;
    int noticeChanges = 0;
    int readingChanges = 0;
    int paints = 0;
    int systemQueries = 0;

    bool detecting() const override { return open; }
    void followSystemModifiers() override { ++systemQueries; }
    void showNotice(const std::string &text) override
    {
        notice = text;
        ++noticeChanges;
    }
    void showReadings(const std::array<int, 3> &values) override
    {
        readings = values;
        ++readingChanges;
    }
    void showKeyText(const std::string &shown) override
    {
        label = shown;
        ++labelChanges;
    }
    std::string shownCaption(int position) const override
    {
        return captions[static_cast<std::size_t>(position - 1)];
    }
    void lightKeys(const std::vector<int> &positions) override
    {
        lit = positions;
        ++paints;
    }
};

// Grid captions and their attribute indices: a (Shift: A), x under Ctrl +
// Alt and under Ctrl + Alt(R), the side Shifts, Page Up in Alt(L), Enter
// and Enter(pad) on two lines.
struct Caption
{
    int position;
    const char *caption;
    int attr;
};
const Caption Grid[] = {
    {40, "a", 0},           {2, "A", 2},         {4, "x", 11},      {5, "x", 14},
    {13, "Shift(L)", 2},    {64, "Shift(R)", 0}, {6, "Page Up", 3}, {51, "Enter", 0},
    {9, "Enter\n(pad)", 0}, {57, "b", 0},
};

// One action of a script: '+' press, '-' release, '*' tap (down and up).
struct Step
{
    char action;
    int code;
};
using Tick = std::vector<Step>;

void play(KeyStates &keys, const Tick &tick)
{
    for (const Step &step : tick) {
        if (step.action != '-')
            keys.press(step.code);
        if (step.action != '+')
            keys.release(step.code);
    }
}

class KeyDetectorTest : public ::testing::Test
{
protected:
    KeyDetectorTest()
    {
        for (const Caption &key : Grid) {
            view.captions[static_cast<std::size_t>(key.position - 1)] = key.caption;
            tables.KeyTable[static_cast<std::size_t>(key.position)].AttrIndex
                = static_cast<std::int16_t>(key.attr);
        }
        detector.begin();
        detector.settleKeyboardState();
    }

    KeyTables tables;
    HookedKeys keys;
    RecordingView view;
    KeyDetector detector {tables, keys, view};
};

const std::string a = "61(ASCII)     a";

struct Case
{
    const char *name;
    std::vector<Tick> ticks;
    std::vector<std::string> labels; // after each tick
    std::vector<int> lit; // after the last tick
};

const Case Cases[] = {
    {"a held, then let go", {{{'+', 'A'}}, {{'-', 'A'}}}, {a, a}, {40}},
    {"a tapped between two ticks", {{{'*', 'A'}}}, {a}, {40}},
    {"Shift + a, shown when Shift is let go",
     {{{'+', vk::LShift}, {'*', 'A'}}, {{'-', vk::LShift}}},
     {"", "41     A"},
     {2}},
    {"after a shifted key, b is named without Shift",
     {{{'+', vk::LShift}, {'*', 'A'}}, {{'-', vk::LShift}}, {{'*', 'B'}}},
     {"", "41     A", "62(ASCII)     b"},
     {57}},
    {"left Shift held across ticks",
     {{{'+', vk::LShift}}, {}, {}, {{'-', vk::LShift}}},
     {"", "", "", "Shift(L)"},
     {13}},
    {"Shift of no known side lights both",
     {{{'+', vk::Shift}}, {{'-', vk::Shift}}},
     {"", "SHIFT"},
     {13, 64}},
    {"Ctrl + left Alt + x",
     {{{'+', vk::LCtrl}, {'+', vk::LAlt}, {'*', 'X'}}, {{'-', vk::LAlt}}, {{'-', vk::LCtrl}}},
     {"", "", "78(ASCII)     x"},
     {4, 5}},
    {"Page Up, any attribute", {{{'*', vk::PageUp}}}, {"21     [Page Up]"}, {6}},
    {"Enter lights Enter and Enter(pad)", {{{'*', vk::Enter}}}, {"0D     [Enter]"}, {9, 51}},
    {"a key without a name changes nothing", {{{'*', 'A'}}, {{'*', vk::F1 + 12}}}, {a, a}, {40}},
};

TEST_F(KeyDetectorTest, KeysNamedAndLit)
{
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.name);
        HookedKeys caseKeys;
        RecordingView caseView = view;
        KeyDetector caseDetector(tables, caseKeys, caseView);
        caseDetector.begin();
        caseDetector.settleKeyboardState();
        ASSERT_EQ(c.ticks.size(), c.labels.size());
        for (std::size_t k = 0; k < c.ticks.size(); ++k) {
            play(caseKeys, c.ticks[k]);
            caseDetector.tick();
            EXPECT_EQ(caseView.label, c.labels[k]) << "after tick " << k;
            if (c.labels[k].empty()) {
                EXPECT_EQ(caseView.paints, 0) << "painted before anything was shown";
            }
        }
        EXPECT_EQ(caseView.lit, c.lit);
    }
}

// "&&" shows one ampersand; a lone "&" marks a mnemonic and is not shown.
TEST(LabelShown, Ampersands)
{
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},           {"a", "a"},   {"&&", "&"},    {"&a", "a"},
        {"a&", "a"},        {"&&&", "&"}, {"&&&&", "&&"}, {"26(ASCII)     &&", "26(ASCII)     &"},
        {"x&&y&z", "x&yz"},
    };
    for (const auto &[text, shown] : rows)
        EXPECT_EQ(labelShown(text), shown) << text;
}

// Shift held through a whole scan: the notice asks for its release, its
// reading is shown once (not once per code scanned), and the tick carries
// over instead of resting.
TEST_F(KeyDetectorTest, ModifierHeldAsksForItsReleaseAndShowsItsReadingOnce)
{
    keys.press(vk::LShift);
    detector.tick();
    EXPECT_EQ(view.notice, "Press Shift");
    EXPECT_EQ(view.readingChanges, 1);
    EXPECT_EQ(view.readings, (std::array<int, 3> {0, KeyDownNow, 0}));
    EXPECT_FALSE(detector.foundNothing());
    EXPECT_EQ(view.label, "");
    EXPECT_EQ(view.paints, 0);

    detector.tick();
    EXPECT_EQ(view.readingChanges, 1);

    keys.release(vk::LShift);
    detector.tick();
    EXPECT_EQ(view.notice, "");
    EXPECT_EQ(view.label, "Shift(L)");
    EXPECT_EQ(view.lit, std::vector<int> {13});
}

// An idle tick reads every key and finds nothing: the window may rest. A
// tick that found a key may have left other presses unread: it may not.
TEST_F(KeyDetectorTest, OnlyAnIdleTickLetsTheWindowRest)
{
    keys.press('A');
    keys.release('A');
    detector.tick();
    EXPECT_FALSE(detector.foundNothing());
    detector.tick();
    EXPECT_TRUE(detector.foundNothing());
    EXPECT_EQ(view.labelChanges, 1);
    EXPECT_EQ(view.paints, 1);
}

// The system is asked about modifiers only while the table holds one down.
TEST_F(KeyDetectorTest, SystemModifiersAskedOnlyWithOneDown)
{
    detector.tick();
    EXPECT_EQ(view.systemQueries, 0);
    keys.press(vk::RCtrl);
    detector.tick();
    EXPECT_EQ(view.systemQueries, 1);
    keys.release(vk::RCtrl);
    detector.tick();
    EXPECT_EQ(view.systemQueries, 1);
    EXPECT_EQ(view.label, "Ctrl(R)");
}

// The window closed from inside a tick (a reading ran events): what the tick
// found is neither shown nor painted.
TEST_F(KeyDetectorTest, ClosedMidTickShowsNothing)
{
    keys.press('A');
    keys.release('A');
    detector.tick();
    ASSERT_EQ(view.label, a);
    const int paints = view.paints;

    keys.beforeReading = [this](int code) {
        if (code == 'B')
            view.open = false;
    };
    keys.press('B');
    keys.release('B');
    detector.tick();
    EXPECT_EQ(view.label, a);
    EXPECT_EQ(view.paints, paints);
}

// A key tapped while a tick scans, after its detection passes, is named by
// that same tick.
TEST_F(KeyDetectorTest, KeyTappedDuringTheScanIsFound)
{
    bool tapped = false;
    keys.beforeReading = [&](int code) {
        if (code == 33 && !tapped) {
            tapped = true;
            keys.press(vk::Insert);
            keys.release(vk::Insert);
        }
    };
    detector.tick();
    EXPECT_TRUE(tapped);
    EXPECT_EQ(view.label, "2D     [Insert]");
}

// What was pressed before the opening is not tested; the table shows Shift
// released and Num Lock on once the opening is through.
TEST(KeyDetectorOpening, ForgetsEarlierPressesAndSettlesTheTable)
{
    KeyTables tables;
    HookedKeys keys;
    RecordingView view;
    KeyDetector detector(tables, keys, view);
    keys.press('A');
    keys.press(vk::LShift);
    ASSERT_EQ(keys.GetKeyboardState()[vk::Shift], KeyStateDown | KeyStateToggled);

    detector.begin();
    EXPECT_EQ(detector.state().VersionResult, 1);
    detector.settleKeyboardState();
    EXPECT_EQ(keys.GetKeyboardState()[vk::Shift], KeyStateToggled);
    EXPECT_EQ(keys.GetKeyboardState()[vk::NumLock], KeyStateToggled);
    EXPECT_TRUE(detector.KeyStatus(vk::Shift));
    EXPECT_FALSE(detector.KeyStatus(vk::Ctrl));
    EXPECT_FALSE(detector.KeyStatus(-1));
    EXPECT_FALSE(detector.KeyStatus(256));

    detector.tick();
    EXPECT_EQ(view.label, "");
    EXPECT_EQ(view.paints, 0);
}

// After a key named with Shift the table shows Shift released (toggled, not
// down) and Num Lock on, so later keys are named by Shift's down bit alone.
TEST_F(KeyDetectorTest, ShiftReleasedInTheTableAfterAShiftedKey)
{
    keys.press(vk::LShift);
    keys.press('A');
    keys.release('A');
    detector.tick();
    keys.release(vk::LShift);
    detector.tick();
    EXPECT_TRUE(detector.state().ShiftUsed);
    EXPECT_EQ(keys.GetKeyboardState()[vk::Shift], KeyStateToggled);
    EXPECT_EQ(keys.GetKeyboardState()[vk::NumLock], KeyStateToggled);
}

} // namespace
