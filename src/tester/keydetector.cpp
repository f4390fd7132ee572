#include "tester/keydetector.h"

#include "tester/keystate.h"

namespace vextrel {

namespace {

// Detection passes before the scan: the first and up to four repeats.
constexpr int MaxRetries = 3;
constexpr int SamplesPerPass = 101;
constexpr int ScanFirst = 33;
constexpr int ScanLast = 256;
// A tick ends after this many keys found by the scan, whatever the source
// reads; a real keyboard never gets near it (each key is found once).
constexpr int MaxScansPerTick = ScanLast + 1;

} // namespace

KeyDetector::KeyDetector(const KeyTables &tables, KeyStateSource &keys, DetectionView &view)
    : m_tables(tables)
    , m_keys(keys)
    , m_view(view)
    , m_read([&keys](int code) { return keys.GetAsyncKeyState(code); })
{
}

void KeyDetector::begin()
{
    // Only the success of the system's version query counts, and here it
    // always succeeds.
    m_state = State {};
    m_state.VersionResult = 1;
    m_carry = false;
    setNotice({});
    showKeyText({});
    m_keys.releaseAll();
    for (int code = 0; code < 256; ++code)
        m_keys.GetAsyncKeyState(code);
}

void KeyDetector::settleKeyboardState()
{
    if (KeyStatus(vk::Shift))
        ReleaseKey(vk::Shift);
    if (!KeyStatus(vk::NumLock))
        SetKeyToggled(vk::NumLock);
}

// ---- The keyboard state table ----

bool KeyDetector::KeyStatus(int key) const
{
    if (key < 0 || key > 255)
        return false;
    return m_keys.GetKeyboardState()[static_cast<std::size_t>(key)] != 0;
}

void KeyDetector::SetKeyToggled(int key)
{
    if (key < 0 || key > 255)
        return;
    KeyboardState table = m_keys.GetKeyboardState();
    if (m_state.VersionResult == 1) {
        table[static_cast<std::size_t>(key)] = KeyStateToggled;
        m_keys.SetKeyboardState(table);
    }
}

void KeyDetector::ReleaseKey(int key)
{
    if (key < 0 || key > 255)
        return;
    SetKeyToggled(key);
    SetKeyToggled(vk::NumLock);
}

// The table's Shift entry may hold 1 after ReleaseKey: only its down bit
// says that Shift is held.
bool KeyDetector::shiftDown() const
{
    return (m_keys.GetKeyboardState()[vk::Shift] & KeyStateDown) != 0;
}

// ---- The tick ----

void KeyDetector::DoReFresh()
{
    sampleModifiers(m_state.seen, m_read);
}

void KeyDetector::resetTick()
{
    m_state.KeyText.clear();
    m_state.match = {};
    m_state.seen = {};
    m_state.ShiftUsed = false;
    m_state.retries = 0;
}

void KeyDetector::tick()
{
    // Asking the system is a round trip to the display server, so only when
    // there is something to release.
    const KeyboardState table = m_keys.GetKeyboardState();
    if (((table[vk::Shift] | table[vk::Ctrl] | table[vk::Alt]) & KeyStateDown) != 0)
        m_view.followSystemModifiers();

    if (!m_carry)
        resetTick();
    m_carry = false;
    m_foundNothing = false;

    bool toDisplay = false;
    if (!m_notice.empty()) {
        setNotice({});
        toDisplay = true;
    }
    int scans = 0;
    while (!toDisplay) {
        detectionPass();
        if (!m_state.KeyText.empty())
            break;
        if (m_state.retries <= MaxRetries) {
            ++m_state.retries;
            continue;
        }
        if (++scans > MaxScansPerTick)
            return;
        const ScanOutcome outcome = scan();
        if (outcome == ScanOutcome::Nothing) {
            // A modifier still held left its notice: what this tick saw
            // waits for its release.
            m_carry = !m_notice.empty();
            m_foundNothing = !m_carry;
            return;
        }
        if (outcome == ScanOutcome::ModifiersUp) {
            setNotice({});
            break;
        }
        // A key found by the scan: its own text, or through the special key
        // search by ScanVk.
        const bool shift = shiftDown();
        const ScannedKeyText scanned = scannedKeyText(m_state.ScanVk, shift);
        if (scanned.ShiftUsed)
            m_state.ShiftUsed = true;
        if (!scanned.text.empty()) {
            m_state.KeyText = scanned.text;
            break;
        }
    }
    display();
}

// DoReFresh 101 times, then the special key search.
void KeyDetector::detectionPass()
{
    for (int sample = 0; sample < SamplesPerPass; ++sample)
        DoReFresh();
    if (const SpecialKey *row = findSpecialKey(m_read, m_state.ScanVk)) {
        m_state.KeyText = row->text;
        if (row->code == vk::NumLock)
            SetKeyToggled(vk::NumLock);
    }
    m_state.ScanVk = 0;
}

KeyDetector::ScanOutcome KeyDetector::scan()
{
    for (m_state.ScanVk = ScanFirst; m_state.ScanVk <= ScanLast; ++m_state.ScanVk) {
        if (m_keys.GetAsyncKeyState(m_state.ScanVk) == KeyNewlyPressed)
            return ScanOutcome::Found;
        const int ctrl = m_keys.GetAsyncKeyState(vk::Ctrl);
        const int shift = m_keys.GetAsyncKeyState(vk::Shift);
        const int alt = m_keys.GetAsyncKeyState(vk::Alt);
        showReadings(ctrl, shift, alt);
        if (ctrl != 0)
            setNotice("Press Ctrl");
        if (shift != 0)
            setNotice("Press Shift");
        if (alt != 0)
            setNotice("Press Alt");
        if (ctrl == 0 && shift == 0 && alt == 0 && m_state.seen.any())
            return ScanOutcome::ModifiersUp;
    }
    m_state.ScanVk = ScanLast;
    return ScanOutcome::Nothing;
}

bool KeyDetector::modifierDown()
{
    // All three are read, as each reading clears that key's pressed bit.
    const bool ctrl = m_keys.GetAsyncKeyState(vk::Ctrl) != 0;
    const bool shift = m_keys.GetAsyncKeyState(vk::Shift) != 0;
    const bool alt = m_keys.GetAsyncKeyState(vk::Alt) != 0;
    return ctrl || shift || alt;
}

void KeyDetector::display()
{
    // Closed from inside the tick: the buttons stay white.
    if (!m_view.detecting())
        return;
    setNotice({});
    if (modifierDown()) {
        // Shown once Ctrl, Shift and Alt are all up, by a later tick.
        m_carry = true;
        return;
    }
    m_state.match = attrMatchPair(m_state.seen);
    // Nothing found and no modifier seen: nothing to show, nothing to paint.
    if (m_state.KeyText.empty() && !m_state.seen.any())
        return;

    std::string shown = m_state.KeyText;
    if (m_state.KeyText.empty()) {
        m_state.KeyText = modifierText(m_state.seen);
        m_state.ScanVk = 0;
    }
    const std::string name = KeyName(m_state.KeyText);
    paintKeys(m_state.KeyText);
    if (isModifierName(name))
        shown = name;
    showKeyText(shown);
    if (m_state.ShiftUsed)
        ReleaseKey(vk::Shift);
}

void KeyDetector::paintKeys(const std::string &KeyText)
{
    std::array<ShownKey, KeyCount> keys;
    for (int p = 1; p <= KeyCount; ++p) {
        ShownKey &key = keys[static_cast<std::size_t>(p - 1)];
        key.caption = m_view.shownCaption(p);
        key.attrIndex = m_tables.KeyTable[static_cast<std::size_t>(p)].AttrIndex;
    }
    m_view.lightKeys(keysToLight(keys, KeyText, m_state.match));
}

void KeyDetector::setNotice(const std::string &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    m_view.showNotice(notice);
}

// The boxes change only when a reading does, not once per code scanned.
void KeyDetector::showReadings(int ctrl, int shift, int alt)
{
    const std::array<int, 3> readings {ctrl, shift, alt};
    if (readings == m_shownReadings)
        return;
    m_shownReadings = readings;
    m_view.showReadings(readings);
}

void KeyDetector::showKeyText(const std::string &text)
{
    const std::string shown = labelShown(text);
    if (shown == m_shownLabel)
        return;
    m_shownLabel = shown;
    m_view.showKeyText(shown);
}

} // namespace vextrel
