/*
 * Checks who owns what a VARIANT points to when it is cleared, copied or converted. The tests put
 * strings, arrays and counted objects into variants, make a call, and then look at reference
 * counts, live-object counters, pointers or the untouched destination to see what was freed,
 * shared or duplicated. A variant tagged VT_BYREF borrows its storage; without that flag its
 * string, array or interface pointer counts as owned. The objects are locals that start with one
 * reference, and the tests expect them back at that count.
 */
#include <gtest/gtest.h>

#include <oleauto.h>
#include <standin/diagnostics.h>

#include <string>

#include "fake_objects.h"
#include "variant_values.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

TEST(VariantLifetime, ClearReleasesWhatTheVariantOwns)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // A baseline, since other strings may be alive already; only the difference is checked.
    LONG strings = StandinLiveObjects(STANDIN_OBJECT_BSTR);
    VARIANT v = Make(Str(u"text"));
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings + 1);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings);

    CountedUnknown object;
    // This extra reference is the one v will own. VariantClear has to drop it and leave the
    // object's first reference, so the count ends at 1.
    object.AddRef();
    v.vt = VT_UNKNOWN;
    v.punkVal = &object;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.Refs(), 1u);

    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG index = 1;
    BSTR element = SysAllocString(u"x");
    ASSERT_EQ(SafeArrayPutElement(v.parray, &index, element), S_OK);
    // SafeArrayPutElement stored a copy of the string, so the caller still has to free its own.
    SysFreeString(element);
    EXPECT_EQ(VariantClear(&v), S_OK);  // array and its string go
}

TEST(VariantLifetime, ClearLeavesReferencedStorageAlone)
{
    BSTR text = SysAllocString(u"mine");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BSTR;
    v.pbstrVal = &text;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // Reads the string after the clear, which must have reset only the variant; text still belongs
    // to this test.
    EXPECT_EQ(std::u16string(text), u"mine");
    SysFreeString(text);
}

TEST(VariantLifetime, ClearRefusesBadTypesAndLockedArrays)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = 15;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    v.vt = VT_BYREF | VT_EMPTY;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);

    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
    // The refusal must keep both the tag and the array, or the unlock and the second clear below
    // would have nothing to work on.
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
    ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(VariantLifetime, CopyDuplicatesStringsArraysAndReferences)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // The length is given because the text holds a NUL; a copy that stopped there would come out
    // as "a".
    VARIANT source = Make(Str(std::u16string(u"a\0b", 3)));
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_TRUE(Matches(copy, Str(std::u16string(u"a\0b", 3))));
    // Copying onto itself changes nothing.
    EXPECT_EQ(VariantCopy(&copy, &copy), S_OK);
    EXPECT_TRUE(Matches(copy, Str(std::u16string(u"a\0b", 3))));
    VariantClear(&source);

    ValueDispatch object(1);
    source.vt = VT_DISPATCH;
    // The pointer is stored without AddRef, so source only borrows the object and is given a new
    // tag later instead of being cleared.
    source.pdispVal = &object;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);  // the old string in copy is freed
    EXPECT_EQ(copy.pdispVal, &object);
    EXPECT_EQ(object.Refs(), 2u);
    VariantClear(&copy);
    EXPECT_EQ(object.Refs(), 1u);

    source.vt = VT_ARRAY | VT_I4;
    source.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    // Arrays are duplicated, so both variants are cleared.
    EXPECT_NE(copy.parray, source.parray);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY) >= 2, true);
    VariantClear(&copy);
    VariantClear(&source);

    LONG referenced = 5;
    source.vt = VT_BYREF | VT_I4;
    source.plVal = &referenced;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.vt, VT_BYREF | VT_I4);
    // Copying a reference copies just the address: both variants point to referenced, and neither
    // owns it.
    EXPECT_EQ(copy.plVal, &referenced);
}

TEST(VariantLifetime, CopyIndFollowsOneReference)
{
    BSTR text = SysAllocString(u"deep");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_TRUE(Matches(copy, Str(u"deep")));
    // The copy has its own string, so clearing it leaves text valid for the steps below.
    EXPECT_NE(copy.bstrVal, text);
    VariantClear(&copy);

    VARIANT inner = Make(R8(2.5));
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &inner;
    // The one level followed leads to inner, and copy receives the value held there.
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_TRUE(Matches(copy, R8(2.5)));

    // A reference to a reference is one level too many.
    VARIANT outer;
    VariantInit(&outer);
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &ref;
    EXPECT_EQ(VariantCopyInd(&copy, &outer), E_INVALIDARG);

    // In place, the reference becomes the value.
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;
    // Afterwards ref owns a new string separate from text, which is why both are freed at the end.
    ASSERT_EQ(VariantCopyInd(&ref, &ref), S_OK);
    EXPECT_TRUE(Matches(ref, Str(u"deep")));
    VariantClear(&ref);
    SysFreeString(text);
}

TEST(VariantLifetime, FailedCopyLeavesTheDestination)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    VARIANT source = Make(Str(u"source"));
    VARIANT dest = Make(Str(u"dest"));
    // Armed only after both strings exist, so that the failing allocation is the one inside
    // VariantCopy.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(VariantCopy(&dest, &source), E_OUTOFMEMORY);
    StandinDisarmAllFaults();
    // Holds only if the copy is allocated before the old value is released.
    EXPECT_TRUE(Matches(dest, Str(u"dest")));
    VariantClear(&dest);
    VariantClear(&source);
}

TEST(VariantInterfaces, ConvertBetweenUnknownAndDispatch)
{
    ValueDispatch object(3);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    object.AddRef();  // owned by v
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(v.vt, VT_UNKNOWN);
    // The new interface pointer takes a reference and the replaced one gives its own back, so the
    // count stays at 2.
    EXPECT_EQ(object.Refs(), 2u);  // one for v, the old one released
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(v.pdispVal, &object);
    EXPECT_EQ(object.Refs(), 2u);
    VariantClear(&v);
    EXPECT_EQ(object.Refs(), 1u);

    CountedUnknown plain;
    v.vt = VT_UNKNOWN;
    // Borrowed without AddRef, so v is not cleared; the count of 1 at the end shows that the
    // failed conversion kept no reference.
    v.punkVal = &plain;
    VARIANT dest;
    VariantInit(&dest);
    EXPECT_EQ(VariantChangeType(&dest, &v, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(dest.vt, VT_EMPTY);
    EXPECT_EQ(plain.Refs(), 1u);
}

TEST(VariantInterfaces, ObjectsConvertThroughTheirValueProperty)
{
    ValueDispatch object(42);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    VARIANT dest;
    VariantInit(&dest);
    // The object's value, 42, is fetched first and then converted to the requested text.
    ASSERT_EQ(VariantChangeType(&dest, &v, 0, VT_BSTR), S_OK);
    EXPECT_TRUE(Matches(dest, Str(u"42")));
    VariantClear(&dest);
    // The flag forbids reading the value property, which leaves the object with nothing to
    // convert.
    EXPECT_EQ(VariantChangeType(&dest, &v, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(object.Refs(), 1u);
}

}  // namespace
}  // namespace qiv::test
