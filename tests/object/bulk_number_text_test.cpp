// The texts the numeric bulk setters write: "%d" and "%g" as the C locale
// formats them, and what the getters make of them.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "arrays_fixture.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

// Pins the text form of numbers from two sides. The first tests call the static ArrayToStrings on
// small arrays and compare the list it fills, so they need no document. The fixture tests send
// doubles through SetDoubleArray, check the stored body and read the items back, where the loss to
// six significant digits becomes visible. One of them makes the trip under a decimal-comma process
// locale, and one reads loaded spellings that no setter wrote.
struct RealText {
    double value;
    const char* text;
};

class RealTextTest : public ::testing::TestWithParam<RealText> {};

TEST_P(RealTextTest, DoubleIsWrittenAsPercentG)
{
    std::vector<std::string> list;
    TestArray source(MakeVector<DOUBLE>(VT_R8, 0, {GetParam().value}));
    ASSERT_EQ(S_OK, CQivXml::ArrayToStrings(0, 1, source.As(VT_ARRAY | VT_R8), list));
    EXPECT_EQ((std::vector<std::string>{GetParam().text}), list);
}

// "%g" keeps six significant digits, drops trailing zeros and turns to exponent form when the
// decimal exponent is below -4 or at least 6. So 123456 stays plain, 999999.5 rounds up to 1000000
// and becomes 1e+06, and 0.0001 stays while 0.00001 becomes 1e-05.
INSTANTIATE_TEST_SUITE_P(Cases, RealTextTest,
                         ::testing::Values(RealText{3.14159265, "3.14159"}, RealText{1234567, "1.23457e+06"},
                                           RealText{123456, "123456"}, RealText{100000, "100000"},
                                           RealText{999999.5, "1e+06"}, RealText{0.0001, "0.0001"},
                                           RealText{0.00001, "1e-05"}, RealText{1e20, "1e+20"},
                                           RealText{1e-300, "1e-300"}, RealText{-0.5, "-0.5"}, RealText{0, "0"},
                                           RealText{-0.0, "-0"}, RealText{2.5, "2.5"},
                                           RealText{1.7976931348623157e308, "1.79769e+308"},
                                           RealText{std::numeric_limits<double>::infinity(), "inf"},
                                           RealText{-std::numeric_limits<double>::infinity(), "-inf"}));

TEST(NumberTextTest, IntegersAreWrittenAsPercentD)
{
    std::vector<std::string> list;
    TestArray longs(MakeVector<LONG>(VT_I4, 0, {0, -1, 2147483647, -2147483647 - 1}));
    ASSERT_EQ(S_OK, CQivXml::ArrayToStrings(0, 4, longs.As(VT_ARRAY | VT_I4), list));
    EXPECT_EQ((std::vector<std::string>{"0", "-1", "2147483647", "-2147483648"}), list);
}

TEST(NumberTextTest, FloatIsWidenedBeforeFormatting)
{
    std::vector<std::string> list;
    // As a double, 0.1f is about 0.10000000149, which six digits bring back to 0.1; 16777216 has
    // eight digits and so loses its last two.
    TestArray floats(MakeVector<FLOAT>(VT_R4, 0, {0.1f, 16777216.0f, 1e-10f}));
    ASSERT_EQ(S_OK, CQivXml::ArrayToStrings(0, 3, floats.As(VT_ARRAY | VT_R4), list));
    EXPECT_EQ((std::vector<std::string>{"0.1", "1.67772e+07", "1e-10"}), list);
}

// Formats a number instead of trusting the locale's name, so it tells what printf does at this
// moment.
bool DecimalPointIsComma()
{
    char text[8];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
}

// The process in a decimal-comma locale while it lives: an installed one,
// or one that localedef builds into a temporary folder.
class CommaLocale {
public:
    CommaLocale()
    {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") && DecimalPointIsComma()) return;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + m_folder.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
        // Leaves the locale as it was; Active() is then false and the test skips.
        if (std::system(command.c_str()) != 0) return;
        ::setenv("LOCPATH", m_folder.Path().c_str(), 1);
        // glibc searches LOCPATH, so the variable must be set before this second try. The result
        // needs no check, as Active() tests the effect.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    // The locale is process-wide and would reach later tests. m_folder is destroyed only after
    // this body, when the locale is no longer in use.
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    bool Active() const { return DecimalPointIsComma(); }

private:
    TempFolder m_folder;
};

class BulkNumberReadTest : public ArrayDocumentTest {};

TEST_F(BulkNumberReadTest, ProcessLocaleChangesNeitherTextNorValue)
{
    ASSERT_EQ(S_OK, Object()->SetCount(MakeBstr("D").Get(), 2));
    CommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no decimal-comma locale installed, and localedef could not make one";

    TestArray source(MakeVector<DOUBLE>(VT_R8, 0, {1.5, 1234567}));
    ASSERT_EQ(S_OK, Object()->SetDoubleArray(MakeBstr("D").Get(), 0, 0, 2, source.As(VT_ARRAY | VT_R8)));
    EXPECT_EQ(Root("<D COUNT=\"2\"><VALUE0>1.5</VALUE0><VALUE1>1.23457e+06</VALUE1></D>"), Body());
    Variant result;
    ASSERT_EQ(S_OK, Object()->GetFloatArray(MakeBstr("D").Get(), 0, 2, result.Get()));
    // Both values fit a FLOAT exactly, so plain equality holds.
    EXPECT_EQ((std::vector<FLOAT>{1.5f, 1234570.0f}), ElementsOf<FLOAT>(*result, VT_R4));
}

TEST_F(BulkNumberReadTest, GetterReadsBackTheRoundedText)
{
    ASSERT_EQ(S_OK, Object()->SetCount(MakeBstr("D").Get(), 2));
    TestArray source(MakeVector<DOUBLE>(VT_R8, 0, {3.14159265, 1234567}));
    ASSERT_EQ(S_OK, Object()->SetDoubleArray(MakeBstr("D").Get(), 0, 0, 2, source.As(VT_ARRAY | VT_R8)));
    EXPECT_EQ(Root("<D COUNT=\"2\"><VALUE0>3.14159</VALUE0><VALUE1>1.23457e+06</VALUE1></D>"), Body());

    Variant result;
    ASSERT_EQ(S_OK, Object()->GetDoubleArray(MakeBstr("D").Get(), 0, 2, result.Get()));
    EXPECT_EQ((std::vector<DOUBLE>{3.14159, 1234570}), ElementsOf<DOUBLE>(*result, VT_R8));
}

TEST_F(BulkNumberReadTest, GetterAcceptsTextsNotWrittenByTheSetters)
{
    Load("<N COUNT=\"3\"><VALUE0>-12</VALUE0><VALUE1>+7</VALUE1><VALUE2>1.5e2</VALUE2></N>");
    Variant result;
    ASSERT_EQ(S_OK, Object()->GetDoubleArray(MakeBstr("N").Get(), 0, 3, result.Get()));
    EXPECT_EQ((std::vector<DOUBLE>{-12, 7, 150}), ElementsOf<DOUBLE>(*result, VT_R8));
}

}  // namespace
}  // namespace qiv::test
