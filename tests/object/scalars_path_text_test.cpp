// A typed value's path is its working string, however the caller spells
// it: a short plain ASCII path, one just past the length that is narrowed
// in place, a character of the code page beyond ASCII, a NUL that ends it.
#include <gtest/gtest.h>

#include <string>

#include "paths_tree_outline.h"

namespace qiv::test {
namespace {

struct PathText {
    const char* name;
    std::u16string path;
};

const PathText kPaths[] = {
    {"short ASCII", u"Top.Name"},
    {"128 characters", u"P." + std::u16string(126, u'x')},
    {"129 characters", u"P." + std::u16string(127, u'x')},
    {"beyond ASCII in the code page", u"Stra\u00DFe.V"},
    {"a NUL inside", std::u16string(u"A\0B.C", 5)},
};

class PathTextTest : public ::testing::TestWithParam<PathText> {};

TEST_P(PathTextTest, SetsAndGetsTheElementOfItsWorkingString)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const Bstr path = MakeBstr(GetParam().path);
    const std::string working = ToWorkingString(path.Get());
    ASSERT_EQ(object->SetLong(path.Get(), 42), S_OK);
    // The element is where the working string names it, found without the
    // typed methods' own conversion of the path.
    EXPECT_TRUE(Resolve(object.Get(), working));
    LONG value = 0;
    EXPECT_EQ(object->GetLong(ToBstr(working).Get(), &value), S_OK);
    EXPECT_EQ(value, 42);
    value = 0;
    EXPECT_EQ(object->GetLong(path.Get(), &value), S_OK);
    EXPECT_EQ(value, 42);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTextTest, ::testing::ValuesIn(kPaths), [](const auto& param) {
    std::string name = param.param.name;
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

}  // namespace
}  // namespace qiv::test
