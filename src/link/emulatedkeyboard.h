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

// What one matrix position of the emulated keyboard holds.
struct EmulatedKey
{
    bool isString = false;
    std::uint8_t code = 0; // single key
    std::uint8_t attr = 0; // single key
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

    void setTrace(TraceSink *trace); // records every port event; may be null

    // For tests: make InitializeWinIo fail as a denied hardware port would.
    void setAccessDenied(bool denied, std::string reason = {});

    std::uint8_t maskRegister() const;
    void setMaskRegister(std::uint8_t value);

    // Programmed state, keyed by matrix byte / lock number.
    const std::map<std::uint8_t, EmulatedKey> &keys() const;
    const std::map<std::uint8_t, EmulatedLock> &locks() const;
    std::optional<std::uint8_t> keyDelay() const;
    bool scanningEnabled() const; // last byte seen was 0xF4 (or nothing was sent)

    // Readable listing of what the keyboard holds, one line per entry.
    std::string describeContents() const;

private:
    struct State;
    // implementation details are the link's own
    std::map<std::uint8_t, EmulatedKey> m_keys;
    std::map<std::uint8_t, EmulatedLock> m_locks;
    std::optional<std::uint8_t> m_keyDelay;
    std::uint8_t m_mask = 0xB8;
    bool m_open = false;
    bool m_denied = false;
    std::string m_deniedReason;
    TraceSink *m_trace = nullptr;
    std::vector<std::uint8_t> m_pending; // bytes of the command being decoded
    bool m_scanning = true;
};

// The backend named by kind: "sim" (default) or "hw". Unknown kinds give null
// and an error text.
std::unique_ptr<PortAccess> makePortAccess(const std::string &kind, std::string *error);

} // namespace vextrel
