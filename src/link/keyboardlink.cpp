#include "link/keyboardlink.h"

#include "link/commandbytes.h"
#include "link/trace.h"

#include <chrono>
#include <thread>

namespace vextrel {

namespace {

Status linkFailure(std::string message)
{
    return Status::failure(std::string(), std::move(message));
}

} // namespace

void sleepWait(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // sleep_until may wake early on some systems; go back to sleep until the
    // deadline has really passed.
    while (Clock::now() < deadline)
        std::this_thread::sleep_until(deadline);
}

// Marks the link busy for the lifetime of one command sequence or run.
class KeyboardLink::Sequence
{
public:
    explicit Sequence(bool &busy)
        : m_busy(busy)
    {
        m_busy = true;
    }
    ~Sequence() { m_busy = false; }
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;

private:
    bool &m_busy;
};

KeyboardLink::KeyboardLink(PortAccess &port)
    : m_port(port)
    , m_wait(sleepWait)
{
}

void KeyboardLink::setWaitStrategy(WaitStrategy wait)
{
    m_wait = wait ? std::move(wait) : WaitStrategy(sleepWait);
}

void KeyboardLink::setConfirmCallback(ConfirmCallback confirm)
{
    m_confirm = std::move(confirm);
}

void KeyboardLink::setTrace(TraceSink *trace)
{
    m_trace = trace;
}

bool KeyboardLink::busy() const
{
    return m_busy;
}

void KeyboardLink::PaceDelay(int ms)
{
    if (ms < 0)
        ms = 0;
    if (m_trace)
        m_trace->event(traceWait(ms));
    m_wait(ms);
}

Status KeyboardLink::refusedWhileBusy() const
{
    return linkFailure("another keyboard command is still running; "
                       "nothing was sent, try again when it has finished");
}

std::uint8_t KeyboardLink::readPort(std::uint16_t port)
{
    const std::uint8_t value = m_port.GetPortVal(port);
    if (m_trace)
        m_trace->event(traceIn(port, value));
    return value;
}

void KeyboardLink::writePort(std::uint16_t port, std::uint8_t value)
{
    if (m_trace)
        m_trace->event(traceOut(port, value));
    m_port.SetPortVal(port, value);
}

Status KeyboardLink::openPorts()
{
    if (m_port.InitializeWinIo())
        return Status::success();
    std::string reason = m_port.errorText();
    if (reason.empty())
        reason = "port access could not be had";
    return linkFailure("nothing was sent to the keyboard: " + reason);
}

Status KeyboardLink::probeAccess()
{
    Status status = openPorts();
    if (status)
        m_port.ShutdownWinIo();
    return status;
}

Status KeyboardLink::frame(std::span<const std::uint8_t> bytes)
{
    if (Status status = openPorts(); !status)
        return status;

    // Puts the mask back and gives access up even if a wait strategy throws,
    // so the keyboard interrupt is never left masked.
    struct Closer
    {
        KeyboardLink &link;
        std::uint8_t irq1Before;
        bool done = false;
        void close()
        {
            const std::uint8_t mask = link.readPort(MaskPort);
            link.writePort(MaskPort, static_cast<std::uint8_t>((mask & ~Irq1Bit) | irq1Before));
            link.m_port.ShutdownWinIo();
            done = true;
        }
        ~Closer()
        {
            if (!done)
                close();
        }
    };

    const std::uint8_t mask = readPort(MaskPort);
    writePort(MaskPort, static_cast<std::uint8_t>(mask | Irq1Bit));
    // IRQ1 goes back to what it was here, not unconditionally unmasked: a
    // system that keeps the legacy controller fully masked must stay so.
    Closer closer {*this, static_cast<std::uint8_t>(mask & Irq1Bit)};

    for (const std::uint8_t byte : bytes) {
        writePort(DataPort, byte);
        PaceDelay(ByteDelayMs);
    }
    writePort(DataPort, CmdEnable);
    closer.close();
    return Status::success();
}

Status KeyboardLink::CommandFrame(std::span<const std::uint8_t> bytes)
{
    if (m_busy)
        return refusedWhileBusy();
    Sequence sequence(m_busy);
    return frame(bytes);
}

Status KeyboardLink::confirmed(const KeyTables &tables, const std::string &message)
{
    if (tables.ProgramAllRunning || !m_confirm)
        return Status::success();
    // A confirmation ending in "OK" must not be shown for bytes that cannot
    // be sent, so port access is checked first.
    if (Status status = probeAccess(); !status)
        return status;
    m_confirm(message);
    return Status::success();
}

Status KeyboardLink::ProgramKeyLock(const KeyTables &tables, int lock, int codeIndex, int attrIndex)
{
    if (m_busy)
        return refusedWhileBusy();
    Sequence sequence(m_busy);
    if (Status status = confirmed(tables, keyLockMessage(tables, lock, codeIndex, attrIndex));
        !status)
        return status;
    return frame(keyLockBytes(tables, lock, codeIndex, attrIndex));
}

Status KeyboardLink::ProgramSingleKey(const KeyTables &tables, int key, int codeIndex,
                                      int attrIndex)
{
    if (m_busy)
        return refusedWhileBusy();
    Sequence sequence(m_busy);
    if (Status status = confirmed(tables, singleKeyMessage(tables, key, codeIndex, attrIndex));
        !status)
        return status;
    return frame(singleKeyBytes(tables, key, codeIndex, attrIndex));
}

Status KeyboardLink::ProgramStringKey(const KeyTables &tables, int key,
                                      const std::array<std::int16_t, 17> &codes)
{
    if (m_busy)
        return refusedWhileBusy();
    Sequence sequence(m_busy);
    return frame(stringKeyBytes(tables, key, codes));
}

Status KeyboardLink::SetKeyDelay(int value)
{
    if (value < 0 || value > 255)
        return linkFailure("key delay " + std::to_string(value)
                           + " is outside 0 to 255; nothing was sent");
    if (m_busy)
        return refusedWhileBusy();
    Sequence sequence(m_busy);
    return frame(keyDelayBytes(static_cast<std::uint8_t>(value)));
}

Status KeyboardLink::ProgramAll(KeyTables &tables, const ProgressCallback &progress,
                                bool keepRunningFlag)
{
    if (m_busy)
        return refusedWhileBusy();
    Sequence sequence(m_busy);

    struct RunningFlag
    {
        bool &flag;
        bool keep = false;
        ~RunningFlag()
        {
            if (!keep)
                flag = false;
        }
    } running {tables.ProgramAllRunning};
    tables.ProgramAllRunning = true;

    // Refused access shows before the first wait, not 84 failures later.
    if (Status status = probeAccess(); !status)
        return status;

    auto report = [&](int value) {
        if (progress)
            progress(value);
    };
    auto fail = [](const Status &status, const std::string &where) {
        return linkFailure(where + ": " + status.message);
    };

    for (int key = 1; key <= KeyCount; ++key) {
        PaceDelay(PositionDelayMs);
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(key)];
        const Status status = def.IsString
            ? frame(stringKeyBytes(tables, key, def.Codes))
            : frame(singleKeyBytes(tables, key, def.CodeIndex, def.AttrIndex));
        if (!status)
            return fail(status, "key " + std::to_string(key));
        report(key);
        PaceDelay(PositionDelayMs);
    }
    report(KeyCount + 1);
    for (int lock = 1; lock <= LockCount; ++lock) {
        PaceDelay(PositionDelayMs);
        const KeyDef &def = tables.LockTable[static_cast<std::size_t>(lock)];
        if (Status status = frame(keyLockBytes(tables, lock, def.CodeIndex, def.AttrIndex));
            !status)
            return fail(status, "key-lock position " + std::to_string(lock));
        report(KeyCount + 1 + lock);
        PaceDelay(PositionDelayMs);
    }
    running.keep = keepRunningFlag;
    return Status::success();
}

} // namespace vextrel
