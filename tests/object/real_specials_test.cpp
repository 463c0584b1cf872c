// Infinities and NaN: the texts the setters write for them, and those that C
// runtimes on the platform wrote, read back by the float and double getters,
// scalar and bulk. The runtime's own conversion reads none of them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "arrays_fixture.h"

namespace qiv::test {
namespace {

// The sign is kept apart for NaN as well as for infinity, since the stored texts differ in it
// ("nan" against "-nan"). A plain comparison could not check this, because NaN compares unequal to
// everything, itself included.
enum class Special { PlusInfinity, MinusInfinity, PlusNan, MinusNan };

struct SpecialText {
    const char* text;
    Special value;
};

// Used by the test framework to print a failing parameter; the quotes make the blanks of a text
// such as " inf " visible.
std::ostream& operator<<(std::ostream& os, const SpecialText& c) { return os << '"' << c.text << '"'; }

// Tests class and sign bit separately, so that a negative NaN passes only as MinusNan. It works
// for FLOAT and DOUBLE alike, and the returned AssertionResult lets EXPECT_TRUE report the value
// that was read instead of a bare "false".
template <class Real>
::testing::AssertionResult Is(Special expected, Real value)
{
    const bool matches = [&] {
        switch (expected) {
        case Special::PlusInfinity: return std::isinf(value) && !std::signbit(value);
        case Special::MinusInfinity: return std::isinf(value) && std::signbit(value);
        case Special::PlusNan: return std::isnan(value) && !std::signbit(value);
        case Special::MinusNan: return std::isnan(value) && std::signbit(value);
        }
        return false;
    }();
    if (matches) return ::testing::AssertionSuccess();
    // The sign is spelled out because the streamed form of a NaN need not show it.
    return ::testing::AssertionFailure() << "read " << value << (std::signbit(value) ? " (sign set)" : "");
}

class SpecialTextRead : public ArrayDocumentTest, public ::testing::WithParamInterface<SpecialText> {
protected:
    // Places the same text twice: alone in S for the scalar getters, and as the second item of A
    // for the bulk ones. The ordinary 1.5 in front of it shows that a run can mix plain and
    // special items.
    void SetUp() override
    {
        ArrayDocumentTest::SetUp();
        const std::string text = GetParam().text;
        Load("<S>" + text + "</S><A COUNT=\"2\"><VALUE0>1.5</VALUE0><VALUE1>" + text + "</VALUE1></A>");
    }
};

// The real getters must agree between scalar and bulk reads, and between FLOAT and DOUBLE. The
// integer types have no value for infinity or NaN, so their getters must answer a type mismatch
// instead of some converted number.
TEST_P(SpecialTextRead, RealGettersReadItAndIntegerGettersDoNot)
{
    const Bstr scalar = MakeBstr("S");
    DOUBLE asDouble = 0;
    ASSERT_EQ(S_OK, Object()->GetDouble(scalar.Get(), &asDouble));
    EXPECT_TRUE(Is(GetParam().value, asDouble));
    FLOAT asFloat = 0;
    ASSERT_EQ(S_OK, Object()->GetFloat(scalar.Get(), &asFloat));
    EXPECT_TRUE(Is(GetParam().value, asFloat));

    // One such item no longer fails the whole run.
    const Bstr array = MakeBstr("A");
    Variant doubles;
    ASSERT_EQ(S_OK, Object()->GetDoubleArray(array.Get(), 0, 2, doubles.Get()));
    const std::vector<DOUBLE> doubleItems = ElementsOf<DOUBLE>(*doubles, VT_R8);
    ASSERT_EQ(2u, doubleItems.size());
    EXPECT_EQ(1.5, doubleItems[0]);
    EXPECT_TRUE(Is(GetParam().value, doubleItems[1]));
    Variant floats;
    ASSERT_EQ(S_OK, Object()->GetFloatArray(array.Get(), 0, 2, floats.Get()));
    const std::vector<FLOAT> floatItems = ElementsOf<FLOAT>(*floats, VT_R4);
    ASSERT_EQ(2u, floatItems.size());
    EXPECT_TRUE(Is(GetParam().value, floatItems[1]));

    // 7 is a marker that no conversion of these texts would give, so finding it afterwards proves
    // that the failed calls wrote nothing.
    LONG asLong = 7;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Object()->GetLong(scalar.Get(), &asLong));
    SHORT asShort = 7;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Object()->GetShort(scalar.Get(), &asShort));
    EXPECT_EQ(7, asLong);
    EXPECT_EQ(7, asShort);
    // A failed run must hand out no partly filled array: the variant is still VT_EMPTY after the
    // call.
    Variant longs;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Object()->GetLongArray(array.Get(), 0, 2, longs.Get()));
    EXPECT_EQ(VT_EMPTY, longs.Type());
}

// Cases are named by index, as in "case0", because test names may hold only letters, digits and
// underscores, and texts such as "-1.#IND00" contain other characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpecialTextRead,
    ::testing::Values(
        // What the setters write, in any letter case, with the runtime's blanks.
        SpecialText{"inf", Special::PlusInfinity}, SpecialText{"-inf", Special::MinusInfinity},
        SpecialText{"nan", Special::PlusNan}, SpecialText{"-nan", Special::MinusNan},
        SpecialText{"INF", Special::PlusInfinity}, SpecialText{"-Inf", Special::MinusInfinity},
        SpecialText{"NaN", Special::PlusNan}, SpecialText{"-NAN", Special::MinusNan},
        SpecialText{"+inf", Special::PlusInfinity}, SpecialText{"Infinity", Special::PlusInfinity},
        SpecialText{"-infinity", Special::MinusInfinity}, SpecialText{" inf ", Special::PlusInfinity},
        // What C runtimes on the platform wrote: "%f", then "%g" and shorter.
        SpecialText{"1.#INF00", Special::PlusInfinity}, SpecialText{"-1.#INF00", Special::MinusInfinity},
        SpecialText{"1.#QNAN0", Special::PlusNan}, SpecialText{"-1.#QNAN0", Special::MinusNan},
        SpecialText{"-1.#IND00", Special::MinusNan}, SpecialText{"1.#IND00", Special::PlusNan},
        SpecialText{"1.#SNAN0", Special::PlusNan}, SpecialText{"1.#INF", Special::PlusInfinity},
        SpecialText{"-1.#INF", Special::MinusInfinity}, SpecialText{"1.#QNAN", Special::PlusNan},
        SpecialText{"-1.#IND", Special::MinusNan}, SpecialText{"1.#inf000000", Special::PlusInfinity}),
    [](const ::testing::TestParamInfo<SpecialText>& param) { return "case" + std::to_string(param.index); });

// Texts that look like them but are not: every getter refuses them as
// before, with the caller's variable untouched.
TEST(SpecialTextLookalikes, AreStillRefused)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    const Bstr path = MakeBstr("S");
    // Each text breaks the accepted forms in a small way: "infx" and "nan1" have something after
    // the name, "--inf" has two signs, "1.#INF01" ends in a digit other than 0, and "2.#INF00"
    // does not start with 1. "0x1p3" and "1e999" are different: C's strtod would read them as 8
    // and as an overflow to infinity, so they guard against a getter that simply relies on it.
    for (const char* text : {"in", "infinit", "infx", "nan1", "nan(1)", "--inf", "+-inf", "i nf", "1.#INF01",
                             "2.#INF00", "1#INF", "#INF", "1.#", "1.#QNAN1", "1.#INFINITY", "0x1p3", "1e999"}) {
        ASSERT_EQ(S_OK, object->SetString(path.Get(), MakeBstr(text).Get())) << text;
        // Reset for every text, so a getter that wrote before failing is caught at the text that
        // caused it.
        DOUBLE asDouble = 5;
        EXPECT_TRUE(FAILED(object->GetDouble(path.Get(), &asDouble))) << text;
        EXPECT_EQ(5, asDouble) << text;
        FLOAT asFloat = 5;
        EXPECT_TRUE(FAILED(object->GetFloat(path.Get(), &asFloat))) << text;
        EXPECT_EQ(5, asFloat) << text;
    }
}

class SpecialRoundTrip : public ArrayDocumentTest {};

// The setters' texts stay as they are, and read back as the same values.
TEST_F(SpecialRoundTrip, SettersKeepTheirTextsAndGettersReadThemBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Bstr d = MakeBstr("D");
    const Bstr f = MakeBstr("F");
    ASSERT_EQ(S_OK, Object()->SetDouble(d.Get(), -inf));
    ASSERT_EQ(S_OK, Object()->SetFloat(f.Get(), std::numeric_limits<float>::quiet_NaN()));
    DOUBLE asDouble = 0;
    ASSERT_EQ(S_OK, Object()->GetDouble(d.Get(), &asDouble));
    EXPECT_TRUE(Is(Special::MinusInfinity, asDouble));
    FLOAT asFloat = 0;
    ASSERT_EQ(S_OK, Object()->GetFloat(f.Get(), &asFloat));
    EXPECT_TRUE(Is(Special::PlusNan, asFloat));

    ASSERT_EQ(S_OK, Object()->SetCount(MakeBstr("R").Get(), 4));
    // Negating a NaN flips its sign bit, which is how the fourth item comes to be stored as
    // "-nan".
    TestArray source(MakeVector<DOUBLE>(VT_R8, 0, {inf, -inf, nan, -nan}));
    ASSERT_EQ(S_OK, Object()->SetDoubleArray(MakeBstr("R").Get(), 0, 0, 4, source.As(VT_ARRAY | VT_R8)));
    TestArray floatSource(MakeVector<FLOAT>(VT_R4, 0, {std::numeric_limits<float>::infinity()}));
    ASSERT_EQ(S_OK, Object()->SetCount(MakeBstr("Q").Get(), 1));
    ASSERT_EQ(S_OK, Object()->SetFloatArray(MakeBstr("Q").Get(), 0, 0, 1, floatSource.As(VT_ARRAY | VT_R4)));
    // Compares the whole body, so the order counts too: D, F, R and Q stand in the order in which
    // they were first written. The counts set before the two runs appear as the COUNT attributes.
    EXPECT_EQ(Root("<D>-inf</D><F>nan</F><R COUNT=\"4\"><VALUE0>inf</VALUE0><VALUE1>-inf</VALUE1>"
                   "<VALUE2>nan</VALUE2><VALUE3>-nan</VALUE3></R><Q COUNT=\"1\"><VALUE0>inf</VALUE0></Q>"),
              Body());

    Variant doubles;
    ASSERT_EQ(S_OK, Object()->GetDoubleArray(MakeBstr("R").Get(), 0, 4, doubles.Get()));
    const std::vector<DOUBLE> items = ElementsOf<DOUBLE>(*doubles, VT_R8);
    ASSERT_EQ(4u, items.size());
    EXPECT_TRUE(Is(Special::PlusInfinity, items[0]));
    EXPECT_TRUE(Is(Special::MinusInfinity, items[1]));
    EXPECT_TRUE(Is(Special::PlusNan, items[2]));
    EXPECT_TRUE(Is(Special::MinusNan, items[3]));
    Variant floats;
    ASSERT_EQ(S_OK, Object()->GetFloatArray(MakeBstr("Q").Get(), 0, 1, floats.Get()));
    // at(0) throws if the run comes back empty, where [0] would read outside the vector.
    EXPECT_TRUE(Is(Special::PlusInfinity, ElementsOf<FLOAT>(*floats, VT_R4).at(0)));
}

}  // namespace
}  // namespace qiv::test
