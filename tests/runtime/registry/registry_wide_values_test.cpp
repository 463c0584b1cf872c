// Values set through the wide function: string data and names become
// UTF-8, other data is stored as given.
#include "registry_test_keys.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qiv::test;

namespace {

// Writes values through RegSetValueExW and reads them back through the narrow functions, so the
// comparison is made on the stored bytes. The two BytesOf overloads build the wide input and the
// expected narrow output, each with or without the terminator counted. Set passes the input on
// with its size in bytes, and StoredBytes opens the key afresh to fetch the result. String types
// are expected to change encoding and therefore size, other types to come back untouched, and text
// that cannot be converted to leave no value behind.
std::vector<BYTE> BytesOf(const std::u16string& text, bool countTerminator)
{
    const BYTE* start = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(start, start + (text.size() + (countTerminator ? 1 : 0)) * sizeof(char16_t));
}

std::vector<BYTE> BytesOf(const std::string& text, bool countTerminator)
{
    return std::vector<BYTE>(text.begin(), text.end() + (countTerminator ? 1 : 0));
}

// The value as the narrow function reads it back.
std::vector<BYTE> StoredBytes(const char* name, DWORD& type)
{
    // Any failure gives an empty vector, which differs from the non-empty bytes the callers
    // expect. Values here must fit in 256 bytes, since a longer one would be reported as a failure
    // too.
    OwnedKey key;
    if (OpenClassesRootKey("Wide", key) != ERROR_SUCCESS) return {};
    std::vector<BYTE> data(256);
    DWORD size = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return {};
    data.resize(size);
    return data;
}

class RegistryWideValues : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
    OwnedKey m_key;

    void SetUp() override { ASSERT_EQ(CreateClassesRootKey("Wide", m_key), ERROR_SUCCESS); }

    // The size counts bytes, not characters: u"x" with its terminator is passed as 4.
    LONG Set(const char16_t* name, DWORD type, const std::vector<BYTE>& data)
    {
        return RegSetValueExW(m_key.Get(), reinterpret_cast<LPCWSTR>(name), 0, type, data.data(),
                              static_cast<DWORD>(data.size()));
    }
};

TEST_F(RegistryWideValues, StringsAreStoredAsUtf8WithTheTerminatorsCounted)
{
    struct Case {
        DWORD type;
        std::u16string wide;
        std::string narrow;
        bool countTerminator;
    };
    // The sizes differ between the two forms. U+1D11E takes two UTF-16 units, so with its
    // terminator 6 bytes go in and 5 come out. The REG_MULTI_SZ row gives its lengths explicitly,
    // because its strings contain zeros; the counted terminator adds the final zero that ends the
    // list.
    const Case cases[] = {
        {REG_SZ, u"C:\\dir\\QivXml.dll", "C:\\dir\\QivXml.dll", true},
        {REG_SZ, u"/tmp/Caf\u00E9/\u0422\u0435\u0441\u0442/\u65E5\u672C",
         "/tmp/Caf\xC3\xA9/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82/\xE6\x97\xA5\xE6\x9C\xAC", true},
        {REG_SZ, u"\U0001D11E", "\xF0\x9D\x84\x9E", true},
        {REG_SZ, u"no terminator", "no terminator", false},
        {REG_SZ, u"", "", true},
        {REG_EXPAND_SZ, u"%HOME%/\u00E9", "%HOME%/\xC3\xA9", true},
        {REG_MULTI_SZ, std::u16string(u"a\0\u00E9\0", 4), std::string("a\0\xC3\xA9\0", 5), true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Set(u"Item", c.type, BytesOf(c.wide, c.countTerminator)), ERROR_SUCCESS) << c.narrow;
        DWORD type = REG_NONE;
        EXPECT_EQ(StoredBytes("Item", type), BytesOf(c.narrow, c.countTerminator)) << c.narrow;
        EXPECT_EQ(type, c.type) << c.narrow;
    }
}

TEST_F(RegistryWideValues, NamesAreUtf8AndOtherTypesAreStoredAsGiven)
{
    // Read as little-endian UTF-16 the first two bytes are 0xD800, which has no UTF-8 form.
    // Storing them succeeds only if binary data skips the conversion.
    const std::vector<BYTE> binary = {0x00, 0xD8, 0xFF, 0x01};  // a lone surrogate, as bytes
    ASSERT_EQ(Set(u"Bin\u00E4r", REG_BINARY, binary), ERROR_SUCCESS);
    DWORD type = REG_NONE;
    EXPECT_EQ(StoredBytes("Bin\xC3\xA4r", type), binary);
    EXPECT_EQ(type, DWORD(REG_BINARY));

    ASSERT_EQ(Set(nullptr, REG_SZ, BytesOf(std::u16string(u"default"), true)), ERROR_SUCCESS);
    EXPECT_EQ(StoredBytes(nullptr, type), BytesOf(std::string("default"), true));
}

TEST_F(RegistryWideValues, TextWithoutAUtf8FormIsRefusedAndNothingStored)
{
    const std::u16string loneSurrogate(1, char16_t(0xD800));
    EXPECT_EQ(Set(u"Item", REG_SZ, BytesOf(u"x" + loneSurrogate, true)), ERROR_NO_UNICODE_TRANSLATION);
    // The name is converted whatever the type, so a bad name is refused even with REG_DWORD data
    // that needs no conversion.
    EXPECT_EQ(Set(loneSurrogate.c_str(), REG_DWORD, {1, 0, 0, 0}), ERROR_NO_UNICODE_TRANSLATION);
    DWORD size = 0;
    // The refused string must not have left a value, not even an empty one.
    EXPECT_EQ(RegQueryValueExA(m_key.Get(), "Item", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExW(m_key.Get(), nullptr, 0, REG_SZ, nullptr, 2), ERROR_INVALID_PARAMETER);
}

}  // namespace
