/*
 * Checks how numbers pass through their stored text. The first tests call a setter and look at the
 * element's raw text, against fixed strings and against printf for a large set of doubles. The
 * typed tests then run setter and getter as a pair, with the RoundTrip specializations supplying
 * the methods and values for each type. The remaining ones cover values that the text or the
 * receiving type cannot hold, and an element that cannot take a value.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "paths_tree_outline.h"

namespace qiv::test {
namespace {

// Reads the element's text through the component's class instead of GetString, so the setter's
// output is seen without a public getter in between.
std::string StoredText(IQivXml2* object, const std::string& path)
{
    std::string text;
    EXPECT_TRUE(SUCCEEDED(Inner(object)->ReadElementText(Resolve(object, path).Get(), text)));
    return text;
}

std::string PrintfFixed(double value)
{
    // The longest result is that of -DBL_MAX: a sign, 309 digits, the point and six decimals, 317
    // characters in all, so 512 leaves room. "%f" follows the process locale, so the comparison
    // relies on the C locale being in force.
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The setter and its argument are bound together in set, so cases for different number types fit
// in one table. The name becomes part of the test name and must be unique and made of letters,
// digits and underscores.
struct TextCase {
    const char* name;
    std::function<HRESULT(IQivXml2*, BSTR)> set;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.name; }

class NumberText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberText, SetterWritesDecimalText)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(GetParam().set(object.Get(), MakeBstr(std::string("N")).Get()), S_OK);
    EXPECT_EQ(StoredText(object.Get(), "N"), GetParam().text);
}

// The value is pasted into the lambda's body, so nothing is captured, and it converts to the
// parameter type of the chosen method.
#define QIV_SET(method, value) [](IQivXml2* o, BSTR p) { return o->method(p, value); }

// Six decimals are always written for finite reals, so 1e-7 is stored as "0.000000" and 1e20 with
// all its digits and no exponent. The sign survives for zero and NaN too.
INSTANTIATE_TEST_SUITE_P(
    Formats, NumberText,
    ::testing::Values(
        TextCase{"short_min", QIV_SET(SetShort, SHRT_MIN), "-32768"},
        TextCase{"short_max", QIV_SET(SetShort, SHRT_MAX), "32767"},
        TextCase{"short_minus_one", QIV_SET(SetShort, -1), "-1"},
        TextCase{"long_min", QIV_SET(SetLong, INT_MIN), "-2147483648"},
        TextCase{"long_max", QIV_SET(SetLong, INT_MAX), "2147483647"}, TextCase{"long_zero", QIV_SET(SetLong, 0), "0"},
        TextCase{"float_tenth", QIV_SET(SetFloat, 0.1f), "0.100000"},
        TextCase{"float_max", QIV_SET(SetFloat, FLT_MAX), "340282346638528859811704183484516925440.000000"},
        TextCase{"float_tiny", QIV_SET(SetFloat, 1e-7f), "0.000000"},
        TextCase{"double_tenth", QIV_SET(SetDouble, 0.1), "0.100000"},
        TextCase{"double_one_and_a_half", QIV_SET(SetDouble, 1.5), "1.500000"},
        TextCase{"double_negative_zero", QIV_SET(SetDouble, -0.0), "-0.000000"},
        TextCase{"double_tiny", QIV_SET(SetDouble, 1e-7), "0.000000"},
        TextCase{"double_1e20", QIV_SET(SetDouble, 1e20), "100000000000000000000.000000"},
        TextCase{"double_infinity", QIV_SET(SetDouble, std::numeric_limits<double>::infinity()), "inf"},
        TextCase{"double_minus_infinity", QIV_SET(SetDouble, -std::numeric_limits<double>::infinity()), "-inf"},
        TextCase{"double_nan", QIV_SET(SetDouble, std::numeric_limits<double>::quiet_NaN()), "nan"},
        TextCase{"double_minus_nan", QIV_SET(SetDouble, -std::numeric_limits<double>::quiet_NaN()), "-nan"}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

// The text must be what "%f" gives in the C locale, for any double.
TEST(NumberText, DoubleTextMatchesPrintfInTheCLocale)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr path = MakeBstr(std::string("D"));
    // The fixed seed gives the same values in every run, so a mismatch can be repeated.
    std::mt19937_64 random(99);
    // The values near half a millionth test rounding at the sixth decimal, which must go by the
    // exact binary value and not by the decimal literal. 9007199254740993.0 is 2^53 + 1, which a
    // double cannot hold; the literal itself becomes 9007199254740992.
    std::vector<double> values = {DBL_MAX,   -DBL_MAX,          DBL_MIN, DBL_TRUE_MIN,      0.5e-6, 1.5e-6, 2.5e-6,
                                  0.0000005, 123456789.0000005, 1e300,   9007199254740993.0};
    // Each round adds two values. The raw bits can give any double, NaN and infinity included, but
    // mostly huge or tiny ones. The scaled one stays where both digits and decimals matter: a
    // number from -5000000 to 4999999 times a power of two from -40 to 39. Bits of 0, for example,
    // give -5000000 / 2^40, about -0.0000045.
    for (int i = 0; i < 1000; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        values.push_back(std::ldexp(static_cast<double>(bits % 10000000) - 5e6, static_cast<int>(bits % 80) - 40));
    }
    for (double value : values) {
        ASSERT_EQ(object->SetDouble(path.Get(), value), S_OK);
        // Comparing texts also works for NaN, and hexfloat names the failing double exactly.
        ASSERT_EQ(StoredText(object.Get(), "D"), PrintfFixed(value)) << std::hexfloat << value;
    }
}

// Each type's values survive a write and a read.
template <class T>
struct RoundTrip;

// Pairs the setter and getter of one type as member pointers, so that the typed tests below need
// no code per type.
template <>
struct RoundTrip<SHORT> {
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Set)(BSTR, SHORT) = &IQivXml2::SetShort;
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Get)(BSTR, SHORT*) = &IQivXml2::GetShort;
    static std::vector<SHORT> Values() { return {SHRT_MIN, -1, 0, 1, 12, SHRT_MAX}; }
};
template <>
struct RoundTrip<LONG> {
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Set)(BSTR, LONG) = &IQivXml2::SetLong;
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Get)(BSTR, LONG*) = &IQivXml2::GetLong;
    // SHRT_MIN - 1 and SHRT_MAX + 1, that is -32769 and 32768, are the first values that a detour
    // through SHORT would spoil.
    static std::vector<LONG> Values() { return {INT_MIN, SHRT_MIN - 1, -1, 0, 12, SHRT_MAX + 1, INT_MAX}; }
};
template <>
struct RoundTrip<FLOAT> {
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Set)(BSTR, FLOAT) = &IQivXml2::SetFloat;
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Get)(BSTR, FLOAT*) = &IQivXml2::GetFloat;
    static std::vector<FLOAT> Values() { return {-FLT_MAX, -1.5f, -0.0f, 0.0f, 0.1f, 0.25f, 1e6f, 3.5e12f, FLT_MAX}; }
};
template <>
struct RoundTrip<DOUBLE> {
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Set)(BSTR, DOUBLE) = &IQivXml2::SetDouble;
    static constexpr HRESULT (STDMETHODCALLTYPE IQivXml2::*Get)(BSTR, DOUBLE*) = &IQivXml2::GetDouble;
    static std::vector<DOUBLE> Values()
    {
        // Only values that six decimals can carry belong here: 123456.789012 uses all six, whereas
        // 1e-7 would come back as 0.
        return {-DBL_MAX, -2.5, -0.0, 0.0, 0.1, 1.5, 123456.789012, 1e20, 9007199254740992.0, DBL_MAX};
    }
};

template <class T>
class ScalarRoundTrip : public ::testing::Test {};
using ScalarTypes = ::testing::Types<SHORT, LONG, FLOAT, DOUBLE>;
TYPED_TEST_SUITE(ScalarRoundTrip, ScalarTypes);

TYPED_TEST(ScalarRoundTrip, BoundaryValuesReadBackEqual)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr path = MakeBstr(std::string("Top.Value"));
    for (TypeParam value : RoundTrip<TypeParam>::Values()) {
        // The parentheses around the member access are required, because a call binds tighter than
        // ->*. Each write replaces the previous text at the same path.
        ASSERT_EQ((object.Get()->*RoundTrip<TypeParam>::Set)(path.Get(), value), S_OK) << value;
        TypeParam back{};
        ASSERT_EQ((object.Get()->*RoundTrip<TypeParam>::Get)(path.Get(), &back), S_OK) << value;
        EXPECT_EQ(back, value);
    }
}

// Covers a missing path, text that is no number, an element without text, and null arguments. None
// of them may change the variable or the tree.
TYPED_TEST(ScalarRoundTrip, FailedReadsLeaveTheVariable)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetString(MakeBstr(std::string("Letters")).Get(), MakeBstr(std::string("abc")).Get()), S_OK);
    ASSERT_EQ(object->CreateItem(MakeBstr(std::string("Empty")).Get()), S_OK);
    const std::string before = OutlineOf(object.Get());

    auto get = RoundTrip<TypeParam>::Get;
    // 77 can be held by all four types, so one marker serves every instantiation.
    const TypeParam sentinel = static_cast<TypeParam>(77);
    TypeParam value = sentinel;
    EXPECT_EQ((object.Get()->*get)(MakeBstr(std::string("No.Such")).Get(), &value), E_FAIL);
    HRESULT status = (object.Get()->*get)(MakeBstr(std::string("Letters")).Get(), &value);
    EXPECT_TRUE(FAILED(status)) << std::hex << status;
    status = (object.Get()->*get)(MakeBstr(std::string("Empty")).Get(), &value);
    EXPECT_TRUE(FAILED(status)) << std::hex << status;
    EXPECT_EQ((object.Get()->*get)(nullptr, &value), E_INVALIDARG);
    EXPECT_EQ((object.Get()->*get)(MakeBstr(std::string("Letters")).Get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(value, sentinel);
    // Setters create missing elements on the way, getters must not: the read of No.Such may leave
    // neither element behind.
    EXPECT_EQ(OutlineOf(object.Get()), before) << "a read created something";

    EXPECT_EQ((object.Get()->*RoundTrip<TypeParam>::Set)(nullptr, sentinel), E_INVALIDARG);
    EXPECT_EQ(OutlineOf(object.Get()), before);
}

TEST(ScalarValues, ShortReadOfALongOutOfRangeFails)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr path = MakeBstr(std::string("N"));
    // 40000 is above the SHORT limit of 32767. A bare cast would give -25536, so the getter has to
    // refuse and leave the 5.
    ASSERT_EQ(object->SetLong(path.Get(), 40000), S_OK);
    SHORT value = 5;
    EXPECT_TRUE(FAILED(object->GetShort(path.Get(), &value)));
    EXPECT_EQ(value, 5);
}

TEST(ScalarValues, TinyDoubleReadsBackAsZero)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr path = MakeBstr(std::string("N"));
    ASSERT_EQ(object->SetDouble(path.Get(), 1e-7), S_OK);
    // Starts at 1 so that the 0 must come from the getter, which reads the stored "0.000000"
    // successfully.
    DOUBLE value = 1;
    EXPECT_EQ(object->GetDouble(path.Get(), &value), S_OK);
    EXPECT_EQ(value, 0.0);
}

TEST(ScalarValues, WriteToAnElementWithSeveralChildrenFailsAndKeepsThePath)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    // M holds a text node and an element, so there is no single text to replace; the write fails
    // and both children stay. New.M is a different element, created under New, and takes its value
    // normally.
    ASSERT_EQ(Load(object.Get(), "<DOCUMENT><M>t<C/></M></DOCUMENT>"), S_OK);
    EXPECT_EQ(object->SetLong(MakeBstr(std::string("M")).Get(), 1), E_FAIL);
    EXPECT_EQ(object->SetDouble(MakeBstr(std::string("New.M")).Get(), 1.0), S_OK);
    EXPECT_EQ(OutlineOf(object.Get()), "DOCUMENT(M('t' C) New(M('1.000000')))");
}

}  // namespace
}  // namespace qiv::test
