// Setting, querying and deleting values of every type and size.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qiv::test;

namespace {

// Checks that values keep their bytes, type and size, and how names pick the value they belong to.
// The parameterized fixture writes each row of the table through one handle and reads it back
// through another, first asking for the size, then for the data, then with too little room. The
// plain fixture covers names: the default value, case, replacement, deletion and missing values.
// Both open their key in SetUp, after the TemporaryRegistry member has been constructed.
struct ValueCase {
    const char* label;
    DWORD type;
    std::vector<BYTE> data;
};

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// The explicit lengths matter: std::string("Both", 5) takes in the literal's terminator, and
// "a\0b" with length 4 keeps the zero in the middle, where the plain constructor would stop after
// one character. A string without a terminator and a one-byte REG_DWORD are in the table because
// data must come back as given, not completed to fit its type.
const ValueCase kValueCases[] = {
    {"string with terminator", REG_SZ, Bytes(std::string("Both", 5))},
    {"string without terminator", REG_SZ, Bytes("Both")},
    {"empty string", REG_SZ, Bytes(std::string("", 1))},
    {"string with two zeros", REG_SZ, Bytes(std::string("a\0b", 4))},
    {"escaped characters", REG_SZ, Bytes(std::string("C:\\dir \"q\"\n\t\r\x01\xE9\x7F", 17))},
    {"expandable string", REG_EXPAND_SZ, Bytes(std::string("%HOME%/x", 9))},
    {"dword", REG_DWORD, {0x2A, 0x00, 0x01, 0x80}},
    {"short dword", REG_DWORD, {0x2A}},
    {"binary with zeros", REG_BINARY, {0x00, 0xFF, 0x00, 0x10}},
    {"empty binary", REG_BINARY, {}},
    {"untyped", REG_NONE, {0x01}},
    {"large type number", 0x12345u, {0xAB}},
};

class RegistryValues : public ::testing::TestWithParam<ValueCase> {
protected:
    TemporaryRegistry m_registry;
    // Declared after m_registry, so it is destroyed first and its key is closed while the registry
    // object still exists.
    OwnedKey m_key;

    void SetUp() override { ASSERT_EQ(CreateClassesRootKey("Values", m_key), ERROR_SUCCESS); }
};

TEST_P(RegistryValues, DataComesBackByteForByteWithItsTypeAndSize)
{
    const ValueCase& value = GetParam();
    ASSERT_EQ(
        RegSetValueExA(m_key.Get(), "Item", 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size())),
        ERROR_SUCCESS);

    // Read back through a fresh handle, so the value comes from the file.
    OwnedKey reopened;
    ASSERT_EQ(OpenClassesRootKey("Values", reopened), ERROR_SUCCESS);
    DWORD type = REG_NONE;
    DWORD size = 0;
    // A null data pointer with a size pointer asks only for the type and the size.
    ASSERT_EQ(RegQueryValueExA(reopened.Get(), "Item", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, value.type);
    EXPECT_EQ(size, value.data.size());

    // Four spare bytes make sure the call reports the true size rather than echoing the capacity.
    // They also give the empty value a buffer of its own.
    std::vector<BYTE> buffer(value.data.size() + 4, 0xCC);
    size = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(RegQueryValueExA(reopened.Get(), "item", nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    ASSERT_EQ(size, value.data.size());
    buffer.resize(size);
    EXPECT_EQ(buffer, value.data);

    // Empty data has no smaller buffer to try, and its size minus one would wrap around.
    if (!value.data.empty()) {
        // The longest row has 17 bytes, so the capacity passed here is at most 16 and stays within
        // the 64. The call must answer with the full size needed, not the size offered.
        BYTE small[64];
        size = static_cast<DWORD>(value.data.size() - 1);
        EXPECT_EQ(RegQueryValueExA(reopened.Get(), "Item", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
        EXPECT_EQ(size, value.data.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RegistryValues, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& caseInfo) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "empty binary" becomes empty_binary. Labels must stay
                             // distinct after this replacement.
                             std::string name;
                             for (const char* c = caseInfo.param.label; *c; ++c) name += isalnum(*c) ? *c : '_';
                             return name;
                         });

class RegistryValueNames : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
    OwnedKey m_key;

    void SetUp() override { ASSERT_EQ(CreateClassesRootKey("Names", m_key), ERROR_SUCCESS); }
};

TEST_F(RegistryValueNames, NullAndEmptyNameBothMeanTheDefaultValue)
{
    ASSERT_EQ(SetString(m_key.Get(), nullptr, "default"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(m_key.Get(), ""), "default");
    ASSERT_EQ(SetString(m_key.Get(), "", "again"), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(m_key.Get(), nullptr), "again");
}

TEST_F(RegistryValueNames, SettingAgainReplacesTypeAndDataOfTheSameName)
{
    ASSERT_EQ(SetString(m_key.Get(), "ThreadingModel", "Apartment"), ERROR_SUCCESS);
    DWORD number = 7;
    // A different spelling must hit the same value. The type changes along with the data, and the
    // shorter data must leave nothing of "Apartment" behind, as the size of four bytes on reading
    // requires.
    ASSERT_EQ(
        RegSetValueExA(m_key.Get(), "THREADINGMODEL", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof number),
        ERROR_SUCCESS);
    DWORD type = REG_NONE;
    DWORD read = 0;
    DWORD size = sizeof read;
    ASSERT_EQ(RegQueryValueExA(m_key.Get(), "threadingmodel", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(read, 7u);
}

TEST_F(RegistryValueNames, MissingValuesAnswerFileNotFound)
{
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(m_key.Get(), nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(m_key.Get(), "None", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(m_key.Get(), "None"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValueNames, DeleteRemovesOnlyTheNamedValue)
{
    ASSERT_EQ(SetString(m_key.Get(), "Keep", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(m_key.Get(), "Drop", "2"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(m_key.Get(), "drop"), ERROR_SUCCESS);
    // QueryString gives an empty string when the query fails, so this is how the missing value
    // shows.
    EXPECT_EQ(QueryString(m_key.Get(), "Drop"), "");
    EXPECT_EQ(QueryString(m_key.Get(), "Keep"), "1");
}

TEST_F(RegistryValueNames, DataWithoutASizePointerIsRefused)
{
    ASSERT_EQ(SetString(m_key.Get(), nullptr, "x"), ERROR_SUCCESS);
    BYTE buffer[8];
    // Without a size the call cannot know how much the buffer holds. The next line is the opposite
    // case: four bytes announced, but no data to take them from.
    EXPECT_EQ(RegQueryValueExA(m_key.Get(), nullptr, nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(m_key.Get(), "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    DWORD type = 0;
    // With neither data nor size wanted, asking for the type alone is valid.
    EXPECT_EQ(RegQueryValueExA(m_key.Get(), nullptr, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
}

}  // namespace
