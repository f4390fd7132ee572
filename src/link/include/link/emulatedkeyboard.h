#pragma once

#include "link/portaccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vextrel {

class TraceSink;

// What one matrix position of the emulated keyboard holds. code and attr are
// the two bytes of its key entry. A code byte of 0x00 makes it a string key:
// attr is then the number of the string it plays and codes that string (empty
// when no string of that number has been stored).
struct EmulatedKey
{
    bool isString = false;
    std::uint8_t code = 0;
    std::uint8_t attr = 0;
    std::vector<std::uint8_t> codes; // string
    bool operator==(const EmulatedKey &) const = default;
};

struct EmulatedLock
{
    std::uint8_t code = 0;
    std::uint8_t attr = 0;
    bool operator==(const EmulatedLock &) const = default;
};

// An in-process keyboard behind the PIC mask register (0x21) and the keyboard
// controller data port (0x60). It decodes the programming protocol into what
// the keyboard now holds. The default backend everywhere.
//
// Decoding, one byte at a time as the real keyboard would see them:
//  - between commands 0xEA, 0xE9, 0xE8, 0xEB start a command and 0xF4 ends the
//    sequence (scanning enabled, address forgotten); any other byte there is
//    ignored and noted in protocolErrors();
//  - the data bytes of 0xEA (1), 0xE9 (2) and 0xEB (3) are taken by position,
//    whatever their value;
//  - 0xE8 collects codes up to a 0x00, at most 16; at address 0x81 it takes one
//    key delay value, then expects 0x00;
//  - a command that cannot complete (0xE9 or 0xE8 with no address since the
//    last 0xF4, a 17th code, a key delay value not followed by 0x00) stores
//    nothing and is noted; after a broken list the offending byte is decoded
//    again as the start of a command;
//  - what the keyboard held before stays unless a complete command replaces it.
class EmulatedKeyboard : public PortAccess
{
public:
    EmulatedKeyboard();

    bool InitializeWinIo() override;
    std::uint8_t GetPortVal(std::uint16_t port) override;
    void SetPortVal(std::uint16_t port, std::uint8_t value) override;
    void ShutdownWinIo() override;
    std::string errorText() const override;
    std::string describe() const override;
    const std::vector<std::string> &problems() const override { return m_errors; }

    // Records every port event the emulator receives; may be null. The
    // KeyboardLink traces its own port events too, so give a sink to one of
    // the two, not to both.
    void setTrace(TraceSink *trace);

    // For tests: make InitializeWinIo fail as a denied hardware port would.
    void setAccessDenied(bool denied, std::string reason = {});
    bool accessOpen() const { return m_open; }

    // The interrupt mask register; starts at 0xB8 (IRQ1 unmasked).
    std::uint8_t maskRegister() const;
    void setMaskRegister(std::uint8_t value);

    // Programmed state, keyed by matrix byte / lock number.
    const std::map<std::uint8_t, EmulatedKey> &keys() const;
    const std::map<std::uint8_t, EmulatedLock> &locks() const;
    const std::map<std::uint8_t, std::vector<std::uint8_t>> &strings() const;
    std::optional<std::uint8_t> heldKeyDelay() const;
    bool scanningEnabled() const; // last sequence was closed by 0xF4 (or nothing was sent)
    bool commandPending() const; // a command has started and not completed

    // Everything the emulator found wrong in what it was sent, in order:
    // undecodable bytes, port use without access, data sent with IRQ1 unmasked.
    const std::vector<std::string> &protocolErrors() const;

    // Readable listing of what the keyboard holds, one line per entry.
    std::string describeContents() const;

private:
    enum class Phase { Idle, Address, KeyEntry, CodeList, DelayValue, DelayEnd, LockEntry };

    void receive(std::uint8_t byte);
    void startCommand(std::uint8_t byte);
    void note(std::string problem);
    void rebuildKeys();

    std::map<std::uint8_t, std::pair<std::uint8_t, std::uint8_t>> m_entries; // matrix -> E9 bytes
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_strings; // string number -> codes
    std::map<std::uint8_t, EmulatedKey> m_keys; // view of m_entries and m_strings
    std::map<std::uint8_t, EmulatedLock> m_locks;
    std::optional<std::uint8_t> m_keyDelay;
    std::uint8_t m_mask = 0xB8;
    bool m_open = false;
    bool m_denied = false;
    std::string m_deniedReason;
    TraceSink *m_trace = nullptr;
    Phase m_phase = Phase::Idle;
    std::optional<std::uint8_t> m_address;
    std::vector<std::uint8_t> m_pending; // data bytes of the command being decoded
    bool m_scanning = true;
    std::vector<std::string> m_errors;
};

// The backend named by kind: "sim" (the emulated keyboard), "hw" (the real
// keyboard through the Linux kernel's keyboard port) or "ioport" (the real
// keyboard controller's I/O ports, as root). Unknown kinds give null and an
// error text.
std::unique_ptr<PortAccess> makePortAccess(const std::string &kind, std::string *error);

} // namespace vextrel
