// The kernel keyboard port over a folder laid out as the kernel shows its
// serial-input ports: which port is the keyboard's, which driver holds it,
// the raw device's numbers, who holds the run's lock, and the refusals that
// come before anything is changed. Taking the port over for real is proven in
// the QEMU guest tests (tests/guest), never on this machine.
#include "link/kernelport.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;

// A /sys with an i8042 controller's two ports, serio0 the mouse's and serio1
// the keyboard's (the keyboard's is not always serio0), and the drivers.
struct FakeSys
{
    explicit FakeSys(bool rawDriverLoaded = true)
    {
        fs::create_directories(dir / "sys/bus/serio/drivers/atkbd");
        fs::create_directories(dir / "sys/bus/serio/drivers/psmouse");
        if (rawDriverLoaded)
            fs::create_directories(dir / "sys/bus/serio/drivers/serio_raw");
        addPort("serio0", "i8042 AUX port\n", "psmouse");
        addPort("serio1", "i8042 KBD port\n", "atkbd");
    }
    void addPort(const std::string &name, const std::string &description, const std::string &driver)
    {
        const fs::path port = dir / "sys/bus/serio/devices" / name;
        fs::create_directories(port);
        test::writeAll(port / "description", description);
        test::writeAll(port / "drvctl", "");
        bind(name, driver);
    }
    void bind(const std::string &name, const std::string &driver)
    {
        const fs::path link = dir / "sys/bus/serio/devices" / name / "driver";
        fs::remove(link);
        if (!driver.empty())
            fs::create_directory_symlink("../../drivers/" + driver, link);
    }
    SerioPaths paths() const
    {
        SerioPaths paths;
        paths.sys = (dir / "sys").string();
        paths.dev = (dir / "dev").string();
        return paths; // the real /proc/locks and /proc: the lock tests take real locks
    }
    std::string port(const std::string &name) const
    {
        return (dir / "sys/bus/serio/devices" / name).string();
    }
    test::TempDir dir;
};

TEST(SerioPorts, TheKeyboardPortIsFoundByItsDescription)
{
    FakeSys sys;
    EXPECT_EQ(serio::findKeyboardPort(sys.paths().sys), sys.port("serio1"));
    EXPECT_EQ(serio::boundDriver(sys.port("serio1")), "atkbd");
    EXPECT_EQ(serio::boundDriver(sys.port("serio0")), "psmouse");
    sys.bind("serio1", "");
    EXPECT_EQ(serio::boundDriver(sys.port("serio1")), "");

    test::TempDir empty;
    EXPECT_EQ(serio::findKeyboardPort(empty.path().string()), "");
    FakeSys mouseOnly;
    fs::remove_all(mouseOnly.port("serio1"));
    EXPECT_EQ(serio::findKeyboardPort(mouseOnly.paths().sys), "");
}

TEST(SerioPorts, DeviceNumbers)
{
    using Numbers = std::optional<std::pair<unsigned, unsigned>>;
    EXPECT_EQ(serio::parseDeviceNumbers("10:58\n"), (Numbers {{10, 58}}));
    EXPECT_EQ(serio::parseDeviceNumbers("10:1"), (Numbers {{10, 1}}));
    for (const char *bad :
         {"", "10", "10:", ":58", "10:58x", "a:b", "10 58", "10:5:8", "99999999999999:1"})
        EXPECT_EQ(serio::parseDeviceNumbers(bad), std::nullopt) << bad;
}

TEST(SerioPorts, LockHolderFromTheKernelsListOfLocks)
{
    const dev_t dev = makedev(0x00, 0x15);
    const char locks[] = "1: POSIX  ADVISORY  WRITE 300 00:15:4711 0 EOF\n"
                         "2: FLOCK  ADVISORY  WRITE 1234 00:15:4711 0 EOF\n"
                         "2: -> FLOCK  ADVISORY  WRITE 999 00:15:4711 0 EOF\n"
                         "3: FLOCK  ADVISORY  WRITE 77 08:01:4711 0 EOF\n"
                         "garbage\n";
    EXPECT_EQ(serio::lockHolder(locks, dev, 4711), 1234);
    EXPECT_EQ(serio::lockHolder(locks, makedev(8, 1), 4711), 77);
    EXPECT_EQ(serio::lockHolder(locks, dev, 4712), std::nullopt);
    EXPECT_EQ(serio::lockHolder("", dev, 4711), std::nullopt);
}

// Every refusal comes before anything is written: the port's drvctl stays
// empty and its driver as it was.
TEST(KernelPort, RefusesBeforeChangingAnything)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeSys &)> arrange;
        bool rawDriverLoaded;
        const char *says;
    };
    const Case cases[] = {
        {"no PS/2 keyboard port", [](FakeSys &sys) { fs::remove_all(sys.port("serio1")); }, true,
         "this machine has no PS/2 keyboard port; a USB keyboard cannot be programmed this way"},
        {"serio_raw not loaded", [](FakeSys &) {}, false, "sudo modprobe serio_raw"},
        {"no keyboard at start-up", [](FakeSys &sys) { sys.bind("serio1", ""); }, true,
         "no keyboard was found on the PS/2 keyboard port serio1"},
        {"another driver", [](FakeSys &sys) { sys.bind("serio1", "psmouse"); }, true,
         "is driven by psmouse"},
    };
    for (const Case &c : cases) {
        FakeSys sys(c.rawDriverLoaded);
        c.arrange(sys);
        KernelPort port(sys.paths());
        EXPECT_FALSE(port.InitializeWinIo()) << c.name;
        EXPECT_NE(port.errorText().find(c.says), std::string::npos)
            << c.name << ": " << port.errorText();
        EXPECT_FALSE(port.beginRun()) << c.name;
        EXPECT_NE(port.errorText().find(c.says), std::string::npos)
            << c.name << ": " << port.errorText();
        if (fs::exists(sys.port("serio1"))) {
            EXPECT_EQ(test::readAll(sys.port("serio1") + "/drvctl"), "") << c.name;
        }
    }
}

TEST(KernelPort, ASecondRunIsRefusedNamingTheHolder)
{
    FakeSys sys;
    // Another run holds the lock (another open of drvctl: flock locks of two
    // opens conflict even inside one process).
    const int held = open((sys.port("serio1") + "/drvctl").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    KernelPort port(sys.paths());
    EXPECT_FALSE(port.beginRun());
    const std::string expected = "the PS/2 keyboard port is in use by ";
    EXPECT_EQ(port.errorText().rfind(expected, 0), 0u) << port.errorText();
    EXPECT_NE(port.errorText().find("(process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << port.errorText();
    // A port bound to serio_raw while a run holds it is no leftover.
    sys.bind("serio1", "serio_raw");
    EXPECT_EQ(port.leftover(), "");
    EXPECT_NE(port.releaseLeftover().find("in use by"), std::string::npos);

    close(held);
    EXPECT_TRUE(port.InitializeWinIo()) << port.errorText();
}

TEST(KernelPort, ALeftoverIsFoundAndGivenBack)
{
    FakeSys sys;
    KernelPort port(sys.paths());
    EXPECT_EQ(port.leftover(), "");
    EXPECT_EQ(port.releaseLeftover(), ""); // nothing to give back: nothing written
    EXPECT_EQ(test::readAll(sys.port("serio1") + "/drvctl"), "");

    sys.bind("serio1", "serio_raw");
    EXPECT_NE(port.leftover().find("serio1 is still handed to serio_raw"), std::string::npos)
        << port.leftover();
    // Here drvctl is a plain file: the driver's name is written to it, but
    // nothing rebinds the port, and that must not pass for success.
    const std::string error = port.releaseLeftover();
    EXPECT_EQ(test::readAll(sys.port("serio1") + "/drvctl"), "atkbd");
    EXPECT_NE(error.find("could not be handed back"), std::string::npos) << error;
    EXPECT_NE(error.find("vextrel release"), std::string::npos) << error;
}

TEST(KernelPort, TheMaskRegisterIsAShadow)
{
    FakeSys sys;
    KernelPort port(sys.paths());
    EXPECT_EQ(port.GetPortVal(MaskPort), 0xB8);
    port.SetPortVal(MaskPort, 0xBA);
    EXPECT_EQ(port.GetPortVal(MaskPort), 0xBA);
    EXPECT_TRUE(port.isHardware());
    EXPECT_TRUE(port.readsReplies());
    // Outside a run a data byte goes nowhere and says so.
    port.SetPortVal(DataPort, 0xEA);
    EXPECT_TRUE(port.writeFailed());
}

} // namespace
} // namespace vextrel
