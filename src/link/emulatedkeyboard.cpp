/*
 * Stands in for the keyboard behind a PortAccess, keeping in memory what a real keyboard would be
 * programmed with; makePortAccess picks this or a hardware implementation by name. Writes to the
 * data port go through receive, a state machine that takes one byte at a time. An idle byte starts
 * a command through startCommand, and the phase it sets decides how the following bytes are
 * collected into key entries, code lists, the key delay or lock entries. rebuildKeys merges the
 * separately kept key entries and code lists into the keys map. Reads and writes take effect only
 * after InitializeWinIo opens access, and misuse or malformed commands are recorded as protocol
 * errors rather than failing.
 */
#include "link/emulatedkeyboard.h"

#include "core/numbers.h"
#include "hardwareports.h"
#include "link/commandbytes.h"
#include "link/kernelport.h"
#include "link/trace.h"

#include <cstdio>

namespace vextrel {

EmulatedKeyboard::EmulatedKeyboard() = default;

bool EmulatedKeyboard::InitializeWinIo()
{
    // While access is denied, opening fails until setAccessDenied clears the denial.
    if (m_denied)
        return false;
    m_open = true;
    return true;
}

void EmulatedKeyboard::ShutdownWinIo()
{
    m_open = false;
}

std::uint8_t EmulatedKeyboard::GetPortVal(std::uint16_t port)
{
    std::uint8_t value = 0xFF; // what an unused port reads as
    // Reads made without open access, or of any port but the mask port, return 0xFF. Only the mask
    // port holds state.
    if (!m_open)
        note("read of port " + upperHex(port) + " without port access");
    else if (port == MaskPort)
        value = m_mask;
    if (m_trace)
        m_trace->event(traceIn(port, value));
    return value;
}

void EmulatedKeyboard::SetPortVal(std::uint16_t port, std::uint8_t value)
{
    // The write is traced before the access check, so the trace also shows writes that are then
    // ignored.
    if (m_trace)
        m_trace->event(traceOut(port, value));
    if (!m_open) {
        note("write of " + upperHex(value) + " to port " + upperHex(port)
             + " without port access, ignored");
        return;
    }
    if (port == MaskPort) {
        m_mask = value;
    } else if (port == DataPort) {
        // A byte is still taken when IRQ1 is not masked; the mismatch is only recorded.
        if (!(m_mask & Irq1Bit))
            note("byte " + upperHex(value) + " sent while IRQ1 was not masked");
        receive(value);
    } else {
        note("write of " + upperHex(value) + " to port " + upperHex(port) + " ignored");
    }
}

std::string EmulatedKeyboard::errorText() const
{
    // Empty text means no error. A denial given without a reason gets a fixed message.
    if (!m_denied)
        return {};
    return m_deniedReason.empty() ? std::string("port access refused by the emulated keyboard")
                                  : m_deniedReason;
}

std::string EmulatedKeyboard::describe() const
{
    return "Emulated keyboard: nothing is sent to hardware";
}

void EmulatedKeyboard::setTrace(TraceSink *trace)
{
    m_trace = trace;
}

void EmulatedKeyboard::setAccessDenied(bool denied, std::string reason)
{
    m_denied = denied;
    m_deniedReason = std::move(reason);
    // A denial also closes access that is already open, so the next port call is noted as made
    // without access.
    if (denied)
        m_open = false;
}

std::uint8_t EmulatedKeyboard::maskRegister() const
{
    return m_mask;
}

void EmulatedKeyboard::setMaskRegister(std::uint8_t value)
{
    m_mask = value;
}

const std::map<std::uint8_t, EmulatedKey> &EmulatedKeyboard::keys() const
{
    return m_keys;
}

const std::map<std::uint8_t, EmulatedLock> &EmulatedKeyboard::locks() const
{
    return m_locks;
}

const std::map<std::uint8_t, std::vector<std::uint8_t>> &EmulatedKeyboard::strings() const
{
    return m_strings;
}

std::optional<std::uint8_t> EmulatedKeyboard::heldKeyDelay() const
{
    return m_keyDelay;
}

bool EmulatedKeyboard::scanningEnabled() const
{
    return m_scanning;
}

bool EmulatedKeyboard::commandPending() const
{
    return m_phase != Phase::Idle;
}

const std::vector<std::string> &EmulatedKeyboard::protocolErrors() const
{
    return m_errors;
}

void EmulatedKeyboard::note(std::string problem)
{
    m_errors.push_back(std::move(problem));
}

void EmulatedKeyboard::startCommand(std::uint8_t byte)
{
    // Each command starts with an empty pending buffer, which the phases that follow fill.
    m_pending.clear();
    switch (byte) {
    case CmdAddress:
        m_phase = Phase::Address;
        break;
    case CmdKeyEntry:
        m_phase = Phase::KeyEntry;
        break;
    case CmdCodeList:
        // A code list sent after an address of KeyDelayAddress is read as one delay value instead
        // of a string.
        m_phase = m_address == KeyDelayAddress ? Phase::DelayValue : Phase::CodeList;
        break;
    case CmdLockEntry:
        m_phase = Phase::LockEntry;
        break;
    case CmdEnable:
        m_scanning = true;
        // Enabling forgets the address, so a key entry or code list sent after it needs a new
        // address command first.
        m_address.reset();
        return;
    default:
        note("byte " + upperHex(byte) + " outside any command, ignored");
        return;
    }
    m_scanning = false; // the keyboard is being programmed until 0xF4
}

void EmulatedKeyboard::receive(std::uint8_t byte)
{
    switch (m_phase) {
    case Phase::Idle:
        startCommand(byte);
        return;
    case Phase::Address:
        // The address stays set after each command, so several entries can follow one address
        // until enable clears it.
        m_address = byte;
        m_phase = Phase::Idle;
        return;
    case Phase::KeyEntry:
        m_pending.push_back(byte);
        if (m_pending.size() < 2)
            return;
        m_phase = Phase::Idle;
        if (!m_address) {
            note("key entry " + upperHexList(m_pending) + " without an address, discarded");
            return;
        }
        // Two bytes, code then attribute, replace any entry at that address. The keys are then
        // rebuilt so a string key picks up its codes.
        m_entries[*m_address] = {m_pending[0], m_pending[1]};
        rebuildKeys();
        return;
    case Phase::CodeList:
        if (byte == ListEnd) {
            m_phase = Phase::Idle;
            if (!m_address) {
                note("code list " + upperHexList(m_pending) + " without an address, discarded");
                return;
            }
            // The list is stored as the string numbered by the address, replacing any earlier one.
            // Keys are rebuilt because a key entry can arrive before its string.
            m_strings[*m_address] = m_pending;
            rebuildKeys();
            return;
        }
        // When the list is already full, the byte that would overflow it is dropped together with
        // the list and then handled as the start of a new command.
        if (static_cast<int>(m_pending.size()) == MaxListCodes) {
            note("code list longer than 16 codes, discarded");
            m_phase = Phase::Idle;
            startCommand(byte);
            return;
        }
        m_pending.push_back(byte);
        return;
    case Phase::DelayValue:
        m_pending.assign(1, byte);
        m_phase = Phase::DelayEnd;
        return;
    case Phase::DelayEnd:
        m_phase = Phase::Idle;
        // Any byte other than ListEnd drops the delay, and that byte is then handled as the start
        // of a new command.
        if (byte != ListEnd) {
            note("key delay " + upperHex(m_pending[0]) + " not followed by 00, discarded");
            startCommand(byte);
            return;
        }
        m_keyDelay = m_pending[0];
        return;
    // Lock entries need no address: their three bytes give the lock number, the code and the
    // attribute.
    case Phase::LockEntry:
        m_pending.push_back(byte);
        if (m_pending.size() < 3)
            return;
        m_phase = Phase::Idle;
        m_locks[m_pending[0]] = EmulatedLock {m_pending[1], m_pending[2]};
        return;
    }
}

void EmulatedKeyboard::rebuildKeys()
{
    // The keys map is rebuilt from scratch each time, from the entries and the strings.
    m_keys.clear();
    for (const auto &[matrix, entry] : m_entries) {
        EmulatedKey key;
        key.code = entry.first;
        key.attr = entry.second;
        // A code of 0x00 marks a string key whose attribute byte names the string. If that string
        // has not arrived yet, codes stays empty and is shown as "(no codes)".
        key.isString = entry.first == 0x00;
        if (key.isString) {
            if (auto it = m_strings.find(entry.second); it != m_strings.end())
                key.codes = it->second;
        }
        m_keys.emplace(matrix, std::move(key));
    }
}

std::string EmulatedKeyboard::describeContents() const
{
    // Lists the delay and the scanning state, then one line for each key and lock, then each
    // recorded problem.
    std::string text;
    text += "key delay: " + (m_keyDelay ? std::to_string(*m_keyDelay) : std::string("not set"))
        + "\n";
    text += std::string("scanning: ") + (m_scanning ? "enabled" : "disabled (sequence not closed)")
        + "\n";
    if (m_keys.empty())
        text += "keys: none programmed\n";
    for (const auto &[matrix, key] : m_keys) {
        text += "matrix " + upperHex(matrix) + ": ";
        if (key.isString)
            text += "string " + upperHex(key.attr) + ": "
                + (key.codes.empty() ? std::string("(no codes)") : upperHexList(key.codes));
        else
            text += "code " + upperHex(key.code) + " attribute " + upperHex(key.attr);
        text += "\n";
    }
    if (m_locks.empty())
        text += "key-lock positions: none programmed\n";
    for (const auto &[lock, entry] : m_locks)
        text += "lock " + upperHex(lock) + ": code " + upperHex(entry.code) + " attribute "
            + upperHex(entry.attr) + "\n";
    for (const auto &problem : m_errors)
        text += "problem: " + problem + "\n";
    return text;
}

std::unique_ptr<PortAccess> makePortAccess(const std::string &kind, std::string *error)
{
    // For an unknown kind the result is null and, when error is given, a message naming the
    // accepted kinds.
    if (kind == "sim")
        return std::make_unique<EmulatedKeyboard>();
    if (kind == "hw")
        return std::make_unique<KernelPort>();
    if (kind == "ioport")
        return std::make_unique<HardwarePorts>();
    if (error)
        *error = "unknown port '" + kind + "' (use sim, hw or ioport)";
    return nullptr;
}

} // namespace vextrel
