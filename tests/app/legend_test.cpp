// The legend command: the sheet of the shipped file as PDF and PNG, and what
// it refuses, with the messages and exit statuses of the other commands.
#include "clitest.h"

#include <gtest/gtest.h>

#include <map>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::runCli;

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> pngSize(const std::string &png)
{
    // Reads four bytes at offset at as one big-endian number, stopping at the end of the string,
    // so a file that is too short gives a smaller value instead of reading past its end.
    auto number = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + 4 && i < png.size(); ++i)
            value = value << 8 | static_cast<unsigned char>(png[i]);
        return value;
    };
    // A PNG starts with an 8-byte signature and then the IHDR chunk's 4-byte length and 4-byte
    // type, so the width sits at offset 16 and the height at offset 20.
    return {number(16), number(20)};
}

// Each row draws one sheet and checks that it is the requested format and, for PNG, the requested
// size. The options come after FILE and OUT, so options must also be accepted after the operands.
TEST(CliLegend, DrawsTheShippedFileAsPdfAndAsPng)
{
    test::TempDir dir;
    const std::string settings = test::defaultSettings().string();
    const struct
    {
        test::Lines options;
        const char *file;
        const char *starts; // the file's first bytes
        // Left at zero for PDF rows, which turns the size check off. For PNG rows it is the page
        // at 300 dpi: A4 is 297 × 210 mm, which gives 3507.9 × 2480.3 px and rounds to 3508 ×
        // 2480, and Letter is 11 × 8.5 in, which gives 3300 × 2550.
        std::pair<unsigned, unsigned> pixels = {}; // a PNG's size
    } cases[] = {
        {{}, "sheet.pdf", "%PDF-"},
        {{}, "sheet.png", "\x89PNG\r\n", {3508, 2480}}, // A4 landscape at 300 dpi
        {{"--page", "letter"}, "letter.PNG", "\x89PNG\r\n", {3300, 2550}},
        {{"--pitch=18", "--page=A4"}, "narrow.pdf", "%PDF-"},
    };
    for (const auto &c : cases) {
        test::Lines args {"legend", settings, (dir / c.file).string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runCli(args);
        EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        const std::string bytes = test::readAll(dir / c.file);
        // rfind with a start position of 0 can only match at the beginning, so this is a
        // starts-with test on the file's first bytes.
        EXPECT_EQ(bytes.rfind(c.starts, 0), 0u) << c.file;
        if (c.pixels.first) {
            EXPECT_EQ(pngSize(bytes), c.pixels) << c.file;
        }
    }
}

// Status 2 is for a command line that cannot be read (a wrong count, an unknown option, a missing
// value, an unknown page), and 1 is for values or files that are read but refused.
TEST(CliLegend, RefusesWhatItCannotDrawAndWritesNothing)
{
    test::TempDir dir;
    const std::string settings = test::defaultSettings().string();
    const std::string out = (dir / "sheet.pdf").string();
    const struct
    {
        test::Lines args;
        int status;
        // Only a prefix is compared, so a row can stop after the part it is about, for example
        // before the usage text that follows.
        std::string err; // what standard error starts with
    } cases[] = {
        {{"legend", settings},
         2,
         "usage: vextrel legend FILE OUT [--pitch MM] [--page a4|letter]\n"},
        {{"legend", settings, out, "extra"}, 2, "usage: vextrel legend"},
        {{"legend", settings, out, "--scale", "2"}, 2, "vextrel: unknown option '--scale'\nusage:"},
        {{"legend", settings, out, "--pitch"}, 2, "vextrel: --pitch needs a value\nusage:"},
        {{"legend", settings, out, "--page", "a3"},
         2,
         "vextrel: unknown page 'a3' (use a4 or letter)\nusage:"},
        {{"legend", settings, out, "--pitch", "19,05"},
         1,
         "vextrel: --pitch 19,05: the key pitch must be from 12 to 21.08 mm on A4 paper\n"},
        {{"legend", settings, out, "--pitch=-19"}, 1, "vextrel: --pitch -19: the key pitch"},
        {{"legend", settings, out, "--pitch", "20", "--page", "letter"},
         1,
         "vextrel: --pitch 20: the key pitch must be from 12 to 19.61 mm on Letter paper\n"},
        {{"legend", settings, (dir / "sheet.jpg").string()},
         1,
         "vextrel: " + (dir / "sheet.jpg").string()
             + ": a legend sheet is written as PDF (a name ending in .pdf) or as PNG (.png)\n"},
        {{"legend", "/no/such/file.txt", out}, 1, "/no/such/file.txt: cannot open"},
        {{"legend", settings, (dir / "no/folder/sheet.png").string()},
         1,
         "vextrel: " + (dir / "no/folder/sheet.png").string() + ": cannot create"},
    };
    for (const auto &c : cases) {
        const auto run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The folder must still be empty after every refusal, so no row may leave even a partial sheet
    // behind. The cannot-create row checks that the missing subfolders are not made either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The first "False" in the shipped file must be on its second line, or the expected FILE:2 message
// no longer matches.
TEST(CliLegend, ReadsTheFileAsCheckDoes)
{
    // A broken file: the same FILE:LINE message as check gives.
    test::TempDir dir;
    std::string bytes = test::readAll(test::defaultSettings());
    bytes.replace(bytes.find("False"), 5, "maybe");
    const auto broken = dir.write("broken.txt", bytes);
    const auto check = runCli({"check", broken.string()});
    const auto run = runCli({"legend", broken.string(), (dir / "sheet.png").string()});
    EXPECT_EQ(run.status, 1);
    // The whole of standard error has to equal what check prints, not just the line that names the
    // fault.
    EXPECT_EQ(run.err, check.err);
    EXPECT_TRUE(contains(run.err, broken.string() + ":2: expected True or False")) << run.err;
    EXPECT_FALSE(fs::exists(dir / "sheet.png"));
}

// Three names for one file: the plain path, the same path with a "." component, and a symlink
// whose relative target is resolved inside dir. Each has to be recognised as the input.
TEST(CliLegend, NeverReplacesItsOwnInput)
{
    // A settings file that happens to be named like a sheet.
    test::TempDir dir;
    const auto input = dir / "settings.png";
    fs::copy_file(test::defaultSettings(), input);
    fs::create_symlink("settings.png", dir / "link.png");
    for (const fs::path &out : {input, dir / "." / "settings.png", dir / "link.png"}) {
        const auto run = runCli({"legend", input.string(), out.string()});
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_TRUE(contains(run.err, "is the settings file " + input.string() + " itself"))
            << run.err;
    }
    // The input keeps its exact bytes, so no run may have opened it for writing before refusing.
    EXPECT_EQ(test::readAll(input), test::readAll(test::defaultSettings()));
}

} // namespace
} // namespace vextrel
