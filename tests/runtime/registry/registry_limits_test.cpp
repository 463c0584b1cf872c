// The platform's limits on keys: a name of at most 255 characters and a
// tree at most 512 levels deep. Calls past them are invalid; a file past
// them is refused as a damaged registry, quickly and without a crash.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <string>

using namespace qiv::test;

namespace {

// Checks both sides of the two limits, by way of a prepared file and by way of calls. The
// parameterized test writes a registry file before the first key is opened, then expects open and
// create alike to succeed or to answer ERROR_BADDB. The second test builds its keys through the
// API, where passing a limit answers ERROR_INVALID_PARAMETER. PathOf supplies the deep paths for
// both.
constexpr size_t kMaxLevels = 512;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kHugeDepth = 200000;

// Joins the name to itself with backslashes: three levels give k\k\k, and zero levels give an
// empty path. The separator goes before each name but the first, so none leads or trails.
std::string PathOf(size_t levels, const std::string& name = "k")
{
    std::string path;
    for (size_t level = 0; level < levels; ++level) {
        if (level) path += '\\';
        path += name;
    }
    return path;
}

struct FileCase {
    const char* name;
    std::string section;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a parameter in
// its messages.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class RegistryFileLimits : public ::testing::TestWithParam<FileCase> {};

TEST_P(RegistryFileLimits, AreTheFilesOwn)
{
    TemporaryRegistry registry;
    const std::string text = "[" + GetParam().section + "]\n@=\"deep\"\n";
    WriteWholeFile(registry.FilePath(), text);

    OwnedKey key;
    const LONG expected = GetParam().accepted ? ERROR_SUCCESS : ERROR_BADDB;
    EXPECT_EQ(OpenClassesRootKey("k", key), expected);
    EXPECT_EQ(CreateClassesRootKey("Other", key), expected);
    // The failed create must not have rewritten the refused file: its text stays exactly as it
    // was.
    if (!GetParam().accepted) {
        EXPECT_EQ(registry.Text(), text);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RegistryFileLimits,
                         ::testing::Values(FileCase{"Deepest", PathOf(kMaxLevels), true},
                                           FileCase{"OneLevelTooDeep", PathOf(kMaxLevels + 1), false},
                                           FileCase{"TwoHundredThousandLevels", PathOf(kHugeDepth), false},
                                           FileCase{"LongestName", "k\\" + std::string(kMaxNameLength, 'n'), true},
                                           FileCase{"NameTooLong", "k\\" + std::string(kMaxNameLength + 1, 'n'),
                                                    false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RegistryKeyLimits, CreatingPastTheDeepestLevelIsInvalidAndWritesNothing)
{
    TemporaryRegistry registry;
    OwnedKey key;
    ASSERT_EQ(CreateClassesRootKey(PathOf(kMaxLevels).c_str(), key), ERROR_SUCCESS);

    EXPECT_EQ(CreateClassesRootKey(PathOf(kMaxLevels + 1).c_str(), key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateClassesRootKey(PathOf(20000, "x").c_str(), key), ERROR_INVALID_PARAMETER);
    // Below an open key, the levels count from the root.
    OwnedKey deep;
    // The open key sits at level 511. Adding "a\b" would reach 513 and is refused, while "a" alone
    // lands on 512, the last level allowed.
    ASSERT_EQ(OpenClassesRootKey(PathOf(kMaxLevels - 1).c_str(), deep), ERROR_SUCCESS);
    OwnedKey below;
    EXPECT_EQ(RegCreateKeyExA(deep.Get(), "a\\b", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              below.Put(), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(deep.Get(), "a", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              below.Put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(CreateClassesRootKey(std::string(kMaxNameLength + 1, 'n').c_str(), key), ERROR_INVALID_PARAMETER);
    // The section for "a" reaching the file shows that the valid create still took effect after
    // the refused ones.
    EXPECT_NE(registry.Text().find("\\a]"), std::string::npos);
}

}  // namespace
