/*
 * Checks what VariantChangeType returns and stores when it turns text, numbers, truth values and
 * the empty and null values into one another. A table row pairs a described source and a target
 * type with the expected status and value; a parameterized test hands the row to CheckConversion,
 * which converts it twice. Single tests after the tables call the function directly for bad
 * arguments, boolean words and by-reference sources. The last ones cover a locale with a decimal
 * comma, printing and rereading doubles, and parsing compared with strtod. The locale is
 * process-wide state, so the locale test has to set it back for the tests that run after it.
 */
#include <gtest/gtest.h>

#include <oleauto.h>
#include <unistd.h>

#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "variant_values.h"

namespace qiv::test {
namespace {

// One table row. In rows that expect a failure, expected stays a default VT_EMPTY value and
// CheckConversion does not read it.
struct ConversionCase {
    VariantValue source;
    VARTYPE target;
    HRESULT status;
    VariantValue expected;  // when status is S_OK
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a row; without
// it a failure would show the struct's raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << Describe(c.source) << " -> vt " << c.target; }

// Converts into a separate destination, then in place; both must agree,
// and a failure must leave both untouched.
void CheckConversion(const ConversionCase& c)
{
    // The checks below report lines of this shared helper, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(Describe(c.source) + " -> vt " + std::to_string(c.target));
    VARIANT source = Make(c.source);
    VARIANT dest;
    VariantInit(&dest);
    // A known value in the destination shows whether a failed conversion cleared or wrote it. An
    // integer owns nothing, so a successful conversion has nothing to free here.
    dest.vt = VT_I4;
    dest.lVal = 99;

    EXPECT_EQ(VariantChangeType(&dest, &source, 0, c.target), c.status);
    if (c.status == S_OK) {
        EXPECT_TRUE(Matches(dest, c.expected)) << "got " << Describe(dest);
    } else {
        EXPECT_TRUE(Matches(dest, I4(99))) << "destination changed to " << Describe(dest);
    }
    // Checked for both outcomes, and before the next call, which is allowed to replace source.
    EXPECT_TRUE(Matches(source, c.source)) << "source changed to " << Describe(source);

    // With one variant as both source and destination, the old value must be read before it is
    // overwritten and kept if the conversion fails.
    EXPECT_EQ(VariantChangeType(&source, &source, 0, c.target), c.status);
    // After a failure the source itself is the expected result: "32768" to VT_I2 overflows, and
    // the variant must still hold the text "32768".
    const VariantValue& inPlace = c.status == S_OK ? c.expected : c.source;
    EXPECT_TRUE(Matches(source, inPlace)) << "in place got " << Describe(source);

    // After a row with target VT_BSTR that succeeds, dest and source each own a string of their
    // own, so both are cleared.
    VariantClear(&dest);
    VariantClear(&source);
}

// The three fixtures are empty; separate types let each table be instantiated and filtered under
// its own suite name.
class TextToNumber : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TextToNumber, Converts) { CheckConversion(GetParam()); }

// Text that is no numeral expects DISP_E_TYPEMISMATCH, and a numeral outside the target's range
// DISP_E_OVERFLOW. Rounding comes before the range check: "32767.5" is halfway between 32767 and
// 32768, goes to the even 32768 and no longer fits VT_I2. The whole numeral is evaluated first, so
// "1.2345e2" is 123.45 and gives 123, and "15e-1" is 1.5 and gives 2. Too small is not an error:
// "1e-400" becomes zero, while "1e400" overflows. The words for truth values count only when the
// target is VT_BOOL.
INSTANTIATE_TEST_SUITE_P(
    Variant, TextToNumber,
    ::testing::Values(
        // Integers, signs and blanks.
        ConversionCase{Str(u"12"), VT_I4, S_OK, I4(12)}, ConversionCase{Str(u"  -7\t"), VT_I2, S_OK, I2(-7)},
        ConversionCase{Str(u"+3"), VT_UI1, S_OK, UI1(3)}, ConversionCase{Str(u"007"), VT_I8, S_OK, I8(7)},
        ConversionCase{Str(u"-0"), VT_I4, S_OK, I4(0)},
        // Fractions and exponents.
        ConversionCase{Str(u"1.5"), VT_R8, S_OK, R8(1.5)}, ConversionCase{Str(u"1.5"), VT_R4, S_OK, R4(1.5f)},
        ConversionCase{Str(u"-0.1"), VT_R8, S_OK, R8(-0.1)}, ConversionCase{Str(u".5"), VT_R8, S_OK, R8(0.5)},
        ConversionCase{Str(u"5."), VT_R8, S_OK, R8(5.0)}, ConversionCase{Str(u"1.25E+2"), VT_R8, S_OK, R8(125.0)},
        ConversionCase{Str(u"1e-3"), VT_R8, S_OK, R8(0.001)},
        ConversionCase{Str(u"3.4028234e38"), VT_R4, S_OK, R4(FLT_MAX)},
        ConversionCase{Str(u"1e-400"), VT_R8, S_OK, R8(0.0)}, ConversionCase{Str(u"1e3"), VT_I4, S_OK, I4(1000)},
        ConversionCase{Str(u"1.2345e2"), VT_I4, S_OK, I4(123)},
        // Fractions to integers round half to even.
        ConversionCase{Str(u"2.5"), VT_I4, S_OK, I4(2)}, ConversionCase{Str(u"3.5"), VT_I4, S_OK, I4(4)},
        ConversionCase{Str(u"-2.5"), VT_I4, S_OK, I4(-2)}, ConversionCase{Str(u"0.5"), VT_I2, S_OK, I2(0)},
        ConversionCase{Str(u"1.5"), VT_I2, S_OK, I2(2)}, ConversionCase{Str(u"2.5000001"), VT_I4, S_OK, I4(3)},
        ConversionCase{Str(u"2.4999999"), VT_I4, S_OK, I4(2)}, ConversionCase{Str(u"15e-1"), VT_UI2, S_OK, UI2(2)},
        ConversionCase{Str(u"0.0001"), VT_I4, S_OK, I4(0)},
        // Range edges: exact, and one past.
        ConversionCase{Str(u"-32768"), VT_I2, S_OK, I2(-32768)},
        ConversionCase{Str(u"32768"), VT_I2, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"-32769"), VT_I2, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"32767.5"), VT_I2, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"255"), VT_UI1, S_OK, UI1(255)}, ConversionCase{Str(u"256"), VT_UI1, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"-1"), VT_UI4, DISP_E_OVERFLOW, {}}, ConversionCase{Str(u"-128"), VT_I1, S_OK, I1(-128)},
        ConversionCase{Str(u"2147483647"), VT_I4, S_OK, I4(2147483647)},
        ConversionCase{Str(u"2147483648"), VT_I4, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"4294967295"), VT_UI4, S_OK, UI4(4294967295)},
        ConversionCase{Str(u"9223372036854775807"), VT_I8, S_OK, I8(std::numeric_limits<long long>::max())},
        ConversionCase{Str(u"18446744073709551615"), VT_UI8, S_OK, UI8(18446744073709551615ull)},
        ConversionCase{Str(u"18446744073709551616"), VT_UI8, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"1e30"), VT_I8, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"1e400"), VT_R8, DISP_E_OVERFLOW, {}},
        ConversionCase{Str(u"1e39"), VT_R4, DISP_E_OVERFLOW, {}},
        // Not numbers.
        ConversionCase{Str(u""), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"   "), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"1,5"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"1 2"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"."), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"1e"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"--1"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"0x10"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"inf"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"nan"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"\uFF11"), VT_I4, DISP_E_TYPEMISMATCH, {}},  // a full-width digit
        // The text ends at an embedded NUL, as the platform reads it.
        ConversionCase{Str(std::u16string(u"42\0x", 4)), VT_I4, S_OK, I4(42)},
        // Text to truth values.
        ConversionCase{Str(u"True"), VT_BOOL, S_OK, Bool(true)},
        ConversionCase{Str(u" false "), VT_BOOL, S_OK, Bool(false)},
        ConversionCase{Str(u"#TRUE#"), VT_BOOL, S_OK, Bool(true)},
        ConversionCase{Str(u"0"), VT_BOOL, S_OK, Bool(false)}, ConversionCase{Str(u"-2.5"), VT_BOOL, S_OK, Bool(true)},
        ConversionCase{Str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"True"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"1"), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Str(u"x"), VT_BSTR, S_OK, Str(u"x")}));

class NumberToText : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(NumberToText, Converts) { CheckConversion(GetParam()); }

// Doubles print with at most 15 significant digits and floats with 7: 2.0 / 3 ends in a rounded 7,
// and 16777216.0f, which has eight digits, becomes 1.677722E+07. The exponent form starts once the
// decimal exponent reaches that digit count, so 123456789012345 prints in full but 1e15 as 1E+15,
// or when it drops below -4, so 0.0001 stays plain and 0.00001 turns into 1E-05. True prints as
// -1, the number VARIANT_TRUE holds. Empty gives an empty string, while null and error values are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Variant, NumberToText,
    ::testing::Values(
        ConversionCase{I4(-42), VT_BSTR, S_OK, Str(u"-42")}, ConversionCase{I2(0), VT_BSTR, S_OK, Str(u"0")},
        ConversionCase{UI1(255), VT_BSTR, S_OK, Str(u"255")},
        ConversionCase{I8(std::numeric_limits<long long>::min()), VT_BSTR, S_OK, Str(u"-9223372036854775808")},
        ConversionCase{UI8(18446744073709551615ull), VT_BSTR, S_OK, Str(u"18446744073709551615")},
        ConversionCase{R8(1.5), VT_BSTR, S_OK, Str(u"1.5")}, ConversionCase{R8(-2.25), VT_BSTR, S_OK, Str(u"-2.25")},
        ConversionCase{R8(100), VT_BSTR, S_OK, Str(u"100")}, ConversionCase{R8(0.1), VT_BSTR, S_OK, Str(u"0.1")},
        ConversionCase{R8(1.0 / 3), VT_BSTR, S_OK, Str(u"0.333333333333333")},
        ConversionCase{R8(2.0 / 3), VT_BSTR, S_OK, Str(u"0.666666666666667")},
        ConversionCase{R8(1e20), VT_BSTR, S_OK, Str(u"1E+20")}, ConversionCase{R8(1e15), VT_BSTR, S_OK, Str(u"1E+15")},
        ConversionCase{R8(123456789012345), VT_BSTR, S_OK, Str(u"123456789012345")},
        ConversionCase{R8(1234567890123456789.0), VT_BSTR, S_OK, Str(u"1.23456789012346E+18")},
        ConversionCase{R8(0.0001), VT_BSTR, S_OK, Str(u"0.0001")},
        ConversionCase{R8(0.00001), VT_BSTR, S_OK, Str(u"1E-05")},
        ConversionCase{R8(-1.5e-300), VT_BSTR, S_OK, Str(u"-1.5E-300")},
        ConversionCase{R8(0), VT_BSTR, S_OK, Str(u"0")}, ConversionCase{R4(1.1f), VT_BSTR, S_OK, Str(u"1.1")},
        ConversionCase{R4(16777216.0f), VT_BSTR, S_OK, Str(u"1.677722E+07")},
        ConversionCase{R4(0.3f), VT_BSTR, S_OK, Str(u"0.3")}, ConversionCase{Bool(true), VT_BSTR, S_OK, Str(u"-1")},
        ConversionCase{Bool(false), VT_BSTR, S_OK, Str(u"0")}, ConversionCase{Empty(), VT_BSTR, S_OK, Str(u"")},
        ConversionCase{Null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Error(5), VT_BSTR, DISP_E_TYPEMISMATCH, {}}));

class NumberToNumber : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(NumberToNumber, Converts) { CheckConversion(GetParam()); }

// Fractions round half to even before the range check, so the two edges of VT_I4 differ:
// 2147483647.5 goes up to the even 2147483648 and overflows, while -2147483648.5 goes to the even
// -2147483648 and fits. Likewise -0.4 becomes 0 and fits an unsigned byte. NaN counts as an
// overflow. True is -1, yet gives 255 as VT_UI1, where the integer -1 to an unsigned type
// overflows. An error code trades its 32 bits with VT_I4 and VT_UI4, but not with a double or a
// truth value. Empty acts as zero; null does not.
INSTANTIATE_TEST_SUITE_P(
    Variant, NumberToNumber,
    ::testing::Values(
        ConversionCase{I4(65535), VT_UI2, S_OK, UI2(65535)}, ConversionCase{I4(70000), VT_I2, DISP_E_OVERFLOW, {}},
        ConversionCase{I4(300), VT_UI1, DISP_E_OVERFLOW, {}}, ConversionCase{I4(-1), VT_UI2, DISP_E_OVERFLOW, {}},
        ConversionCase{I1(-5), VT_UI8, DISP_E_OVERFLOW, {}},
        ConversionCase{UI8(18446744073709551615ull), VT_I8, DISP_E_OVERFLOW, {}},
        ConversionCase{I8(1LL << 40), VT_R8, S_OK, R8(1099511627776.0)},
        ConversionCase{UI4(4000000000u), VT_I8, S_OK, I8(4000000000LL)},
        ConversionCase{I4(7), VT_INT, S_OK, Int(VT_INT, 7)}, ConversionCase{R8(2.5), VT_I4, S_OK, I4(2)},
        ConversionCase{R8(-3.5), VT_I2, S_OK, I2(-4)}, ConversionCase{R8(-0.4), VT_UI1, S_OK, UI1(0)},
        ConversionCase{R4(2.5f), VT_I1, S_OK, I1(2)}, ConversionCase{R8(2147483647.4), VT_I4, S_OK, I4(2147483647)},
        ConversionCase{R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, {}},
        ConversionCase{R8(-2147483648.5), VT_I4, S_OK, I4(-2147483647 - 1)},
        ConversionCase{R8(1e10), VT_I4, DISP_E_OVERFLOW, {}}, ConversionCase{R8(1e300), VT_I8, DISP_E_OVERFLOW, {}},
        ConversionCase{R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, {}},
        ConversionCase{R8(1e300), VT_R4, DISP_E_OVERFLOW, {}}, ConversionCase{R8(1.5), VT_R4, S_OK, R4(1.5f)},
        ConversionCase{R4(1.1f), VT_R8, S_OK, R8(static_cast<double>(1.1f))},
        ConversionCase{R8(0.25), VT_BOOL, S_OK, Bool(true)}, ConversionCase{I4(0), VT_BOOL, S_OK, Bool(false)},
        ConversionCase{I2(-3), VT_BOOL, S_OK, Bool(true)}, ConversionCase{Bool(true), VT_I4, S_OK, I4(-1)},
        ConversionCase{Bool(true), VT_UI1, S_OK, UI1(255)}, ConversionCase{Bool(true), VT_R8, S_OK, R8(-1.0)},
        ConversionCase{Bool(false), VT_UI2, S_OK, UI2(0)},
        ConversionCase{UI4(0x80004005u), VT_ERROR, S_OK, Error(static_cast<SCODE>(0x80004005u))},
        ConversionCase{Error(static_cast<SCODE>(0x80004005u)), VT_I4, S_OK, I4(static_cast<LONG>(0x80004005u))},
        ConversionCase{Error(1), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{R8(1), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Bool(true), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
        // The empty and null values.
        ConversionCase{Empty(), VT_I4, S_OK, I4(0)}, ConversionCase{Empty(), VT_R8, S_OK, R8(0)},
        ConversionCase{Empty(), VT_BOOL, S_OK, Bool(false)}, ConversionCase{Empty(), VT_NULL, S_OK, Null()},
        ConversionCase{Null(), VT_I4, DISP_E_TYPEMISMATCH, {}}, ConversionCase{Null(), VT_R8, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{Null(), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{I4(1), VT_NULL, DISP_E_TYPEMISMATCH, {}}, ConversionCase{I4(1), VT_EMPTY, S_OK, Empty()},
        ConversionCase{I4(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
        ConversionCase{I4(1), static_cast<VARTYPE>(VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH, {}}));

// DISP_E_BADVARTYPE is for tags that cannot name a source or target at all. A valid target with no
// conversion, such as an array in the table above, gives DISP_E_TYPEMISMATCH instead.
TEST(VariantConversion, RejectsBadTypesAndArguments)
{
    VARIANT v = Make(I4(1));
    EXPECT_EQ(VariantChangeType(&v, &v, 0, 15), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_BYREF | VT_I4), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_VARIANT), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(nullptr, &v, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&v, nullptr, 0, VT_I4), E_INVALIDARG);
    // Now the source's tag is the bad one and the target is fine. The variant held a plain
    // integer, so overwriting its tag loses nothing that would need freeing.
    v.vt = 0x7F;
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), DISP_E_BADVARTYPE);
}

// The flag makes the difference: with 0 in its place the NumberToText table expects "-1" for the
// same value.
TEST(VariantConversion, AlphaBoolGivesWords)
{
    VARIANT v = Make(Bool(true));
    ASSERT_EQ(VariantChangeType(&v, &v, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_TRUE(Matches(v, Str(u"True")));
    VariantClear(&v);
}

TEST(VariantConversion, ReadsThroughReferences)
{
    LONG value = 17;
    VARIANT ref;
    VariantInit(&ref);
    // The variant only borrows the address of value, so value has to outlive it and nothing here
    // needs clearing before ref is reused.
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &value;
    VARIANT dest;
    VariantInit(&dest);
    ASSERT_EQ(VariantChangeType(&dest, &ref, 0, VT_BSTR), S_OK);
    EXPECT_TRUE(Matches(dest, Str(u"17")));
    VariantClear(&dest);

    // In place, the reference is replaced by the value; the referent stays.
    ASSERT_EQ(VariantChangeType(&ref, &ref, 0, VT_R8), S_OK);
    EXPECT_TRUE(Matches(ref, R8(17)));
    EXPECT_EQ(value, 17);
}

// Selects a locale whose decimal point is a comma: an installed one, or one
// compiled into folder when the system has the locale sources.
bool SelectCommaLocale(const TempFolder& folder)
{
    // Systems spell the codeset differently, so both forms are tried for two of the languages.
    const char* installed[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    for (const char* name : installed) {
        // A name that is not available makes setlocale return null and leaves the current locale
        // as it was, so the loop can simply go on.
        if (std::setlocale(LC_ALL, name)) return true;
    }
    if (::access("/usr/share/i18n/locales/de_DE", R_OK) != 0) return false;
    // The output is discarded because success is judged later, by whether setlocale can load the
    // result.
    std::string command = "localedef -i de_DE -f UTF-8 '" + folder.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
    // Only a failure to start the command ends the attempt here; an exit status from localedef is
    // left to the setlocale call below.
    if (std::system(command.c_str()) == -1) return false;
    ::setenv("LOCPATH", folder.Path().c_str(), 1);
    // The C library looks in LOCPATH for compiled locales, so the variable has to be set before
    // this call.
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(VariantConversion, NumberTextDoesNotFollowTheProcessLocale)
{
    TempFolder folder;
    if (!SelectCommaLocale(folder)) GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    // Proves that the switch reached the decimal point; otherwise the cases below could pass
    // without testing anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // These cases expect what the tables expect under the C locale: a point is read and written,
    // and "1,5" stays a mismatch although the locale itself would accept it.
    CheckConversion({Str(u"1.5"), VT_R8, S_OK, R8(1.5)});
    CheckConversion({Str(u"-2.5e1"), VT_R4, S_OK, R4(-25.0f)});
    CheckConversion({Str(u"1,5"), VT_R8, DISP_E_TYPEMISMATCH, {}});
    CheckConversion({R8(1.5), VT_BSTR, S_OK, Str(u"1.5")});
    CheckConversion({R4(0.25f), VT_BSTR, S_OK, Str(u"0.25")});
    // The locale belongs to the whole process. If the comma stayed, strtod in the nearest-double
    // test would stop at the point and read "-4.35" as -4.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

TEST(VariantConversion, TextRoundTripsEveryDoubleItPrints)
{
    // Fifteen significant digits always read back to the same text.
    const double samples[] = {0.1, 1.0 / 7, 123.456, 6.02214076e23, 9.999999999999999e-5, -1e-10, 4.9e-324};
    // The texts are compared, not the doubles, since 15 digits need not give back the same double:
    // 1.0 / 7 prints as 0.142857142857143, which reads as a neighbouring value but must print the
    // same again. The sample 9.999999999999999e-5 has sixteen nines, so rounding to fifteen digits
    // carries over to 1e-4.
    for (double sample : samples) {
        VARIANT v = Make(R8(sample));
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
        // A copy is needed because the next conversion, done in place, replaces the string that v
        // owns.
        std::u16string first(v.bstrVal, SysStringLen(v.bstrVal));
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
        EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), first);
        VariantClear(&v);
    }
}

// Whatever the digits and the exponent, text becomes the double nearest to
// the number it writes, as an exact reading of it finds: short numbers with
// small exponents (most values a document holds) and everything around that
// range, where the conversion takes another way.
TEST(VariantConversion, TextBecomesTheNearestDouble)
{
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The standard
    // fixes this engine's output, and taking remainders avoids the distribution classes, whose
    // results may differ between libraries.
    std::mt19937_64 random(20261225);
    // Chosen for their rounding. 9007199254740993 is 2^53 + 1, halfway between two doubles, and
    // goes to the even one, 9007199254740992. Fifteen digits and powers of ten up to 1e22 are
    // exact as doubles, so 999999999999999e22 needs a single rounding, whereas 1e23 is itself
    // inexact. The last text lies between the largest subnormal and the smallest normal double.
    std::vector<std::string> texts = {"9007199254740993",
                                      "999999999999999",
                                      "999999999999999e22",
                                      "1e23",
                                      "123456789012345e-22",
                                      "0.000000000000000000001",
                                      "-4.35",
                                      "8.589973e9",
                                      "2.2250738585072011e-308"};
    for (int i = 0; i < 20000; ++i) {
        // Gives 1 to 18 digits, on both sides of the 15 that a double holds for certain. Leading
        // zeros can occur.
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        // Ranges from 0 to digits; the value digits means that no point is written.
        const int point = static_cast<int>(random() % (digits + 1));
        // The size minus digits is the length of the sign, 0 or 1, so point counts from the first
        // digit. For "-1234" with point 1 the position is 5 - 4 + 1 = 2, which gives "-1.234";
        // point 0 gives "-.1234".
        if (point < digits) text.insert(text.size() - digits + point, ".");
        // Exponents run from -30 to 30. The cast comes before the subtraction because the
        // remainder is unsigned and would wrap below zero.
        if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // The reference value; strtod reads the point by the process locale, so it relies on the C
        // locale being active.
        const double exact = std::strtod(text.c_str(), nullptr);
        // The texts are plain ASCII, so widening them character by character is exact.
        VARIANT v = Make(Str(std::u16string(text.begin(), text.end())));
        // No text may fail: the largest generated number stays below 1e48, far inside the range of
        // a double.
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK) << text;
        EXPECT_EQ(v.dblVal, exact) << text;
        // Equality treats 0.0 and -0.0 as the same, so the sign needs its own check; a text such
        // as "-00" has to give negative zero.
        EXPECT_EQ(std::signbit(v.dblVal), std::signbit(exact)) << text;
        VariantClear(&v);
    }
}

}  // namespace
}  // namespace qiv::test
