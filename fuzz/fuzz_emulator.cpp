// The emulated keyboard fed an arbitrary sequence of port operations.
//
// Each input byte b is one operation, chosen by b % 8; some take the next
// byte as their value:
//   0  open port access (InitializeWinIo)    4  write the next byte to 0x21
//   1  give port access up (ShutdownWinIo)   5  read 0x21
//   2  write the next byte to 0x60           6  read 0x60
//   3  write the next byte to 0x60           7  write the next byte to port
//                                               0x20 + b / 8 (0x21 included)
//
// Properties, after any sequence:
//  - nothing crashes, and the listing of what the keyboard holds can be made;
//  - a keyboard left between commands decodes each well-formed command frame
//    (key delay, single key, string, key lock) into exactly what it says,
//    notes nothing wrong, and ends with the mask as it was before the frame;
//  - a keyboard left in the middle of a command (the sequence stopped after a
//    command byte or part of its data) takes the next bytes as that command's
//    data, as the real keyboard does; at most three 0x00 bytes always bring it
//    back between commands, after which the frames above decode exactly.

#include "link/commandbytes.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"

#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace vextrel;

// Takes every trace line the emulator makes, so that formatting them runs
// too, without keeping them.
class CountingTrace : public TraceSink
{
public:
    void event(const std::string &line) override { bytes += line.size(); }
    std::size_t bytes = 0;
};

void play(EmulatedKeyboard &keyboard, std::span<const std::uint8_t> input)
{
    for (std::size_t i = 0; i < input.size(); ++i) {
        const std::uint8_t op = input[i];
        const bool hasValue = i + 1 < input.size();
        switch (op % 8) {
        case 0:
            keyboard.InitializeWinIo();
            break;
        case 1:
            keyboard.ShutdownWinIo();
            break;
        case 2:
        case 3:
            if (hasValue)
                keyboard.SetPortVal(DataPort, input[++i]);
            break;
        case 4:
            if (hasValue)
                keyboard.SetPortVal(MaskPort, input[++i]);
            break;
        case 5:
            keyboard.GetPortVal(MaskPort);
            break;
        case 6:
            keyboard.GetPortVal(DataPort);
            break;
        case 7:
            if (hasValue)
                keyboard.SetPortVal(static_cast<std::uint16_t>(0x20 + op / 8), input[++i]);
            break;
        }
    }
}

// Sends 0x00 inside a frame until the command under way is complete.
int finishPendingCommand(EmulatedKeyboard &keyboard)
{
    int sent = 0;
    keyboard.InitializeWinIo();
    const std::uint8_t mask = keyboard.GetPortVal(MaskPort);
    keyboard.SetPortVal(MaskPort, static_cast<std::uint8_t>(mask | Irq1Bit));
    while (keyboard.commandPending() && sent <= MaxListCodes) {
        keyboard.SetPortVal(DataPort, 0x00);
        ++sent;
    }
    keyboard.SetPortVal(MaskPort, mask);
    keyboard.ShutdownWinIo();
    return sent;
}

// Sends bytes in a command frame through the link, as every command goes out,
// and checks that the keyboard saw nothing wrong and closed the sequence.
void sendFrame(KeyboardLink &link, EmulatedKeyboard &keyboard, std::vector<std::uint8_t> bytes)
{
    const std::size_t errorsBefore = keyboard.protocolErrors().size();
    const std::uint8_t maskBefore = keyboard.maskRegister();
    FUZZ_CHECK(link.CommandFrame(bytes));
    FUZZ_CHECK(keyboard.protocolErrors().size() == errorsBefore);
    FUZZ_CHECK(keyboard.maskRegister() == maskBefore);
    FUZZ_CHECK(!keyboard.commandPending());
    FUZZ_CHECK(keyboard.scanningEnabled());
    FUZZ_CHECK(!keyboard.accessOpen());
}

// Well-formed frames, with values chosen to differ from what the keyboard
// holds, so that a frame that stored nothing cannot pass.
void checkFramesDecode(EmulatedKeyboard &keyboard)
{
    KeyboardLink link(keyboard);
    link.setWaitStrategy([](int) {});

    const auto delay = static_cast<std::uint8_t>(keyboard.heldKeyDelay().value_or(0) + 1);
    sendFrame(link, keyboard, keyDelayBytes(delay));
    FUZZ_CHECK(keyboard.heldKeyDelay() == delay);

    constexpr std::uint8_t matrix = 0x18;
    const auto key = keyboard.keys().find(matrix);
    std::uint8_t code
        = key == keyboard.keys().end() ? 0x1C : static_cast<std::uint8_t>(key->second.code + 1);
    if (code == 0x00) // would make it a string key
        code = 0x1C;
    sendFrame(link, keyboard, {CmdAddress, matrix, CmdKeyEntry, code, 0x02});
    FUZZ_CHECK(keyboard.keys().at(matrix) == (EmulatedKey {false, code, 0x02, {}}));

    constexpr std::uint8_t stringKey = 0x20;
    constexpr std::uint8_t number = 0x07;
    std::vector<std::uint8_t> codes {0x12, code, 0xF0, 0x12};
    if (const auto string = keyboard.strings().find(number);
        string != keyboard.strings().end() && string->second == codes)
        codes.push_back(0x1C);
    std::vector<std::uint8_t> bytes {CmdAddress, stringKey,  CmdKeyEntry, 0x00,
                                     number,     CmdAddress, number,      CmdCodeList};
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    bytes.push_back(ListEnd);
    sendFrame(link, keyboard, bytes);
    FUZZ_CHECK(keyboard.strings().at(number) == codes);
    FUZZ_CHECK(keyboard.keys().at(stringKey) == (EmulatedKey {true, 0x00, number, codes}));

    constexpr std::uint8_t lockNumber = 0x03;
    const auto lock = keyboard.locks().find(lockNumber);
    const auto attr
        = static_cast<std::uint8_t>(lock == keyboard.locks().end() ? 0x01 : lock->second.attr + 1);
    sendFrame(link, keyboard, {CmdLockEntry, lockNumber, code, attr});
    FUZZ_CHECK(keyboard.locks().at(lockNumber) == (EmulatedLock {code, attr}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EmulatedKeyboard keyboard;
    CountingTrace trace;
    keyboard.setTrace(&trace);
    play(keyboard, std::span<const std::uint8_t>(data, size));

    if (keyboard.commandPending())
        FUZZ_CHECK(finishPendingCommand(keyboard) <= 3);
    checkFramesDecode(keyboard);
    FUZZ_CHECK(!keyboard.describeContents().empty());
    return 0;
}
