// ProgIDs to class identifiers through the registry.
#include "registered_classes.h"
#include "support/temporary_registry.h"

#include <gtest/gtest.h>

using namespace qiv::test;

namespace {

const CLSID kClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

class ProgIdLookup : public ::testing::Test {
protected:
    TemporaryRegistry m_registry;
};

TEST_F(ProgIdLookup, ARegisteredProgIdGivesItsClass)
{
    // The lookup reads the default value of the CLSID key below the ProgID.
    ASSERT_TRUE(SetClassesRootDefault("Sample.Thing\\CLSID", GuidKeyText(kClass)));
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(u"Sample.Thing", &found), S_OK);
    EXPECT_TRUE(IsEqualGUID(found, kClass));
    // Differs from the registered name in case alone, which must not matter.
    ASSERT_EQ(CLSIDFromProgID(u"sample.THING", &found), S_OK);
    EXPECT_TRUE(IsEqualGUID(found, kClass));
}

TEST_F(ProgIdLookup, CLSIDFromStringAlsoTakesAProgId)
{
    ASSERT_TRUE(SetClassesRootDefault("Sample.Thing\\CLSID", GuidKeyText(kClass)));
    CLSID found{};
    ASSERT_EQ(CLSIDFromString(u"Sample.Thing", &found), S_OK);
    EXPECT_TRUE(IsEqualGUID(found, kClass));
    // Text that is neither a GUID nor a registered ProgID gives the same error as a malformed
    // GUID.
    EXPECT_EQ(CLSIDFromString(u"Other.Thing", &found), CO_E_CLASSSTRING);
}

TEST_F(ProgIdLookup, UnknownOrBrokenProgIdsAnswerClassString)
{
    ASSERT_TRUE(SetClassesRootDefault("No.Clsid", "Just a description"));
    ASSERT_TRUE(SetClassesRootDefault("Bad.Text\\CLSID", "not a guid"));
    // This entry is complete and holds a valid GUID, so the refusal of the name below must come
    // from the backslash in it and not from a failed lookup.
    ASSERT_TRUE(SetClassesRootDefault("Nested\\Deeper\\CLSID", GuidKeyText(kClass)));
    CLSID found{};
    // Covers a missing key, a missing CLSID subkey, an unreadable value, a nested path, empty text
    // and a non-ASCII name, which all give one status.
    for (const char16_t* progId : {u"Missing.Thing", u"No.Clsid", u"Bad.Text", u"Nested\\Deeper", u"", u"Caf\u00e9"}) {
        EXPECT_EQ(CLSIDFromProgID(progId, &found), CO_E_CLASSSTRING);
    }
    // Null arguments are told apart from names that can't be resolved.
    EXPECT_EQ(CLSIDFromProgID(nullptr, &found), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromProgID(u"Missing.Thing", nullptr), E_INVALIDARG);
}

}  // namespace
