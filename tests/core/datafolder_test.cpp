// Where the program finds its table files: beside itself (the build folder),
// then in the installed share/vextrel beside its bin folder, or where
// VEXTREL_DATA_DIR says.
#include "core/datafolder.h"
#include "core/tables.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;

// The program's own folder comes first, then share/vextrel under that folder's parent; the root is
// its own parent, which gives "/share/vextrel".
TEST(DataFolder, CandidatesAreTheProgramsFolderThenTheInstalledShareFolder)
{
    const std::vector<fs::path> expected {"/usr/bin", "/usr/share/vextrel"};
    EXPECT_EQ(dataFolderCandidates("/usr/bin"), expected);
    const std::vector<fs::path> fromRoot {"/", "/share/vextrel"};
    EXPECT_EQ(dataFolderCandidates("/"), fromRoot);
}

// A prefix with bin/ and share/vextrel/, each holding all, some or none of
// the six files, and what the lookup makes of it.
struct LookupCase
{
    const char *name;
    int besideFiles; // how many of the six files bin/ holds, in load order
    int sharedFiles; // the same for share/vextrel/ (-1: no such folder)
    const char *variable = nullptr; // VEXTREL_DATA_DIR
    const char *found = nullptr; // the folder chosen, relative to the prefix
    const char *message = nullptr; // or the failure's text, with <prefix>
};

void PrintTo(const LookupCase &c, std::ostream *out)
{
    *out << c.name;
}

class DataFolderLookup : public ::testing::TestWithParam<LookupCase>
{
};

// Copies the first count of the six table files, in the order listed, from the build's data
// folder. The folder is created even for a count of 0, so an empty folder differs from sharedFiles
// of -1, where no folder exists at all.
void copyDataFiles(const fs::path &folder, int count)
{
    // The order matters to the messages: with 0 files the lookup names attr.txt as missing, with 3
    // it names makecode.txt, the fourth, and with 5 it names default.txt, the sixth.
    const char *names[]
        = {AttrFile, AttrKeyFile, MatrixFile, MakeCodeFile, MakeCodeKeyFile, DefaultSettingsFile};
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        fs::copy_file(fs::path(VEXTREL_DATA_DIR) / names[i], folder / names[i]);
}

std::string replaced(std::string text, const std::string &mark, const std::string &with)
{
    // The next search starts after the inserted text, so a replacement that itself holds the mark
    // is not replaced again.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

TEST_P(DataFolderLookup, ChoosesTheFirstFolderHoldingEveryFile)
{
    const LookupCase &c = GetParam();
    // A fresh temporary folder per case stands in for the install prefix; bin/ plays the program's
    // own folder.
    test::TempDir prefix;
    copyDataFiles(prefix / "bin", c.besideFiles);
    if (c.sharedFiles >= 0)
        copyDataFiles(prefix / "share/vextrel", c.sharedFiles);

    // A value no lookup would produce, so a passing success check shows that findDataFolder
    // assigned the result.
    fs::path folder = "unchanged";
    // The third argument is the value of VEXTREL_DATA_DIR, or null when it is not set.
    const Status status = findDataFolder(folder, prefix / "bin", c.variable);
    if (c.found) {
        ASSERT_TRUE(status) << status.describe();
        // An empty variable counts as not set, as the EmptyVariableIgnored case expects.
        const bool fromVariable = c.variable && *c.variable;
        // A folder taken from the variable is returned as it stands, not joined to the prefix; any
        // other result is a subfolder of the prefix.
        EXPECT_EQ(folder, fromVariable ? fs::path(c.found) : prefix / c.found);
        KeyTables tables;
        // Only a folder chosen by looking is known to hold the files, so only that one is loaded;
        // "/somewhere/else" is taken without any check that it exists.
        if (!fromVariable) {
            EXPECT_TRUE(LoadTables(tables, folder));
        }
    } else {
        ASSERT_FALSE(status);
        // The expected text holds <prefix> in place of the temporary folder's path, which differs
        // on every run.
        EXPECT_EQ(status.describe(), replaced(c.message, "<prefix>", prefix.path().string()));
    }
}

// BesideWinsOverInstalled shows the program's own folder is taken first when it is complete, and
// IncompleteBesideIsPassedOver shows five files out of six do not count.
INSTANTIATE_TEST_SUITE_P(
    Folders, DataFolderLookup,
    ::testing::Values(
        LookupCase {.name = "BuildFolder", .besideFiles = 6, .sharedFiles = -1, .found = "bin"},
        LookupCase {
            .name = "Installed", .besideFiles = 0, .sharedFiles = 6, .found = "share/vextrel"},
        LookupCase {
            .name = "BesideWinsOverInstalled", .besideFiles = 6, .sharedFiles = 6, .found = "bin"},
        LookupCase {.name = "IncompleteBesideIsPassedOver",
                    .besideFiles = 5,
                    .sharedFiles = 6,
                    .found = "share/vextrel"},
        LookupCase {.name = "VariableTakenAsItStands",
                    .besideFiles = 6,
                    .sharedFiles = 6,
                    .variable = "/somewhere/else",
                    .found = "/somewhere/else"},
        LookupCase {.name = "EmptyVariableIgnored",
                    .besideFiles = 0,
                    .sharedFiles = 6,
                    .variable = "",
                    .found = "share/vextrel"},
        LookupCase {.name = "NeitherNamesBoth",
                    .besideFiles = 0,
                    .sharedFiles = -1,
                    .message = "cannot find the table files and default.txt: looked in "
                               "<prefix>/bin (no attr.txt) and in <prefix>/share/vextrel (no "
                               "such folder); install the program again, or set "
                               "VEXTREL_DATA_DIR to the folder that holds them"},
        LookupCase {.name = "NeitherCompleteSaysWhatEachLacks",
                    .besideFiles = 3,
                    .sharedFiles = 5,
                    .message = "cannot find the table files and default.txt: looked in "
                               "<prefix>/bin (no makecode.txt) and in <prefix>/share/vextrel "
                               "(no default.txt); install the program again, or set "
                               "VEXTREL_DATA_DIR to the folder that holds them"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DataFolder, AFolderInPlaceOfAFileDoesNotCount)
{
    test::TempDir prefix;
    copyDataFiles(prefix / "bin", 5);
    // A folder named like default.txt makes bin/ look complete by name; the lookup still passes
    // over it and takes share/vextrel.
    fs::create_directories(prefix / "bin" / DefaultSettingsFile);
    copyDataFiles(prefix / "share/vextrel", 6);
    fs::path folder;
    ASSERT_TRUE(findDataFolder(folder, prefix / "bin", nullptr));
    EXPECT_EQ(folder, prefix / "share/vextrel");
}

} // namespace
} // namespace vextrel
