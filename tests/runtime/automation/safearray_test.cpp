/*
 * Checks how safe arrays keep their bounds, element type, locks and elements. Values put in are
 * copied or referenced, values fetched belong to the caller, and destroying an array releases what
 * it holds, which the tests follow through reference counts and live-object counts. An array must
 * have no locks left before it can be destroyed. The final test makes allocations fail one after
 * another to show that a failed call leaves nothing behind and changes nothing.
 */
#include <gtest/gtest.h>

#include <oleauto.h>
#include <standin/diagnostics.h>

#include <cstring>
#include <string>

#include "fake_objects.h"
#include "variant_values.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

TEST(SafeArray, VectorHasBoundsAndZeroedData)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 4);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), sizeof(double));
    // Starting at -1, which is neither expected bound, shows that both calls really write their
    // result.
    LONG lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    // The upper bound is the last valid index: 0 + 4 - 1 = 3.
    EXPECT_EQ(upper, 3);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    const double zeros[4] = {};
    EXPECT_EQ(std::memcmp(data, zeros, sizeof zeros), 0);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, EmptyVectorHasUpperBoundBelowLowerBound)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 5, 0);
    ASSERT_NE(psa, nullptr);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
    // With no elements the same sum gives 5 + 0 - 1 = 4, so even the lower bound, 5, is out of
    // range.
    EXPECT_EQ(upper, 4);
    LONG index = 5;
    LONG value;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &value), DISP_E_BADINDEX);
    SafeArrayDestroy(psa);
}

TEST(SafeArray, BoundsOfSeveralDimensions)
{
    // Leftmost dimension first, as callers give them; the descriptor keeps
    // them the other way round.
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, -1}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I2, 2, bounds);
    ASSERT_NE(psa, nullptr);
    // The first bound given, two elements from 1, ends up last in the descriptor.
    EXPECT_EQ(psa->rgsabound[0].cElements, 3u);
    EXPECT_EQ(psa->rgsabound[1].cElements, 2u);
    LONG lower, upper;
    // These calls number the dimensions from 1, starting at the left, whatever the order in the
    // descriptor. Dimension 2 has three elements from -1, so its upper bound is 1.
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lower), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &upper), S_OK);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &lower), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 3, &upper), DISP_E_BADINDEX);

    // The leftmost index varies fastest in memory.
    SHORT value = 7;
    // The first index is 2 - 1 = 1 step in and the second 0 steps, each worth two elements: 1 + 0
    // * 2 gives slot 1.
    LONG at[2] = {2, -1};
    ASSERT_EQ(SafeArrayPutElement(psa, at, &value), S_OK);
    SHORT* data;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[1], 7);
    SafeArrayUnaccessData(psa);
    void* element;
    ASSERT_EQ(SafeArrayPtrOfIndex(psa, at, &element), S_OK);
    EXPECT_EQ(element, data + 1);

    // Each pair breaks just one bound: below and above the first dimension's 1 to 2, then below
    // and above the second's -1 to 1.
    LONG outside[][2] = {{0, 0}, {3, 0}, {1, -2}, {1, 2}};
    for (auto& index : outside) {
        EXPECT_EQ(SafeArrayGetElement(psa, index, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(psa, index, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPtrOfIndex(psa, index, &element), DISP_E_BADINDEX);
    }
    SafeArrayDestroy(psa);
}

TEST(SafeArray, RefusesBadCreations)
{
    SAFEARRAYBOUND bound = {1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    // Neither type has a value to store, so there is no element to make an array of.
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
    // The element count alone nearly fills 64 bits, and multiplying by the size of a VARIANT
    // overflows. The creation must be refused, not made with a wrapped, smaller size.
    SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
}

TEST(SafeArray, VartypeSitsBeforeTheDescriptor)
{
    const VARTYPE types[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_VARIANT, VT_UI1, VT_BOOL};
    for (VARTYPE vt : types) {
        SAFEARRAY* psa = SafeArrayCreateVector(vt, 0, 1);
        ASSERT_NE(psa, nullptr);
        EXPECT_TRUE(psa->fFeatures & FADF_HAVEVARTYPE);
        // The type is read as a full four bytes, so the upper half must be zero for the comparison
        // to hold.
        DWORD stored;
        std::memcpy(&stored, reinterpret_cast<char*>(psa) - 4, sizeof stored);
        EXPECT_EQ(stored, vt);
        VARTYPE read = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(psa, &read), S_OK);
        EXPECT_EQ(read, vt);
        SafeArrayDestroy(psa);
    }
    // An interface array is marked as carrying an interface identifier, so its type is checked
    // through SafeArrayGetVartype and not by reading the bytes before the descriptor.
    SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
    VARTYPE read = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(objects, &read), S_OK);
    EXPECT_EQ(read, VT_DISPATCH);
    EXPECT_TRUE(objects->fFeatures & FADF_HAVEIID);
    SafeArrayDestroy(objects);
}

TEST(SafeArray, StringElementsAreCopiedInAndOut)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_TRUE(psa->fFeatures & FADF_BSTR);
    BSTR text = SysAllocString(u"item");
    LONG index = 1;
    // For strings and interfaces the put call takes the pointer itself, not its address, whereas
    // the get call takes the address of a variable to fill.
    ASSERT_EQ(SafeArrayPutElement(psa, &index, text), S_OK);
    SysFreeString(text);  // the array holds its own copy

    BSTR fetched = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, &index, &fetched), S_OK);
    EXPECT_EQ(std::u16string(fetched), u"item");
    BSTR* data;
    SafeArrayAccessData(psa, reinterpret_cast<void**>(&data));
    // The fetched string is a second copy, which the caller frees without touching the array's. An
    // element never set stays null.
    EXPECT_NE(fetched, data[1]);
    EXPECT_EQ(data[0], nullptr);
    SafeArrayUnaccessData(psa);
    SysFreeString(fetched);

    // Replacing frees the old string; a null string is allowed.
    ASSERT_EQ(SafeArrayPutElement(psa, &index, nullptr), S_OK);
    // The variable still holds a freed pointer here; the call just writes over it, and the null
    // proves that it did.
    ASSERT_EQ(SafeArrayGetElement(psa, &index, &fetched), S_OK);
    EXPECT_EQ(fetched, nullptr);
    SafeArrayDestroy(psa);
}

TEST(SafeArray, VariantAndInterfaceElementsAreOwned)
{
    // The object lives on the stack and starts with one reference, so each count below is that one
    // plus those held by arrays and by the fetched pointer.
    ValueDispatch object(1);
    SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 2);
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(objects, &index, static_cast<IDispatch*>(&object)), S_OK);
    EXPECT_EQ(object.Refs(), 2u);
    IDispatch* fetched = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects, &index, &fetched), S_OK);
    EXPECT_EQ(object.Refs(), 3u);
    fetched->Release();

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_DISPATCH;
    // The holder borrows the object without a reference of its own, so it must not be cleared:
    // VariantClear would release a count nobody took.
    holder.pdispVal = &object;
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &holder), S_OK);  // copied: AddRef'd
    EXPECT_EQ(object.Refs(), 3u);
    VARIANT text = Make(Str(u"t"));
    index = 1;
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &text), S_OK);
    // The array has its own copy of the string, so the original can go before the element is read
    // back.
    VariantClear(&text);
    VARIANT out;
    ASSERT_EQ(SafeArrayGetElement(variants, &index, &out), S_OK);
    EXPECT_TRUE(Matches(out, Str(u"t")));
    VariantClear(&out);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(variants, &copy), S_OK);
    // The copied variant takes a further reference, 3 to 4. Each destroy below then gives one
    // back, ending at the object's own 1.
    EXPECT_EQ(object.Refs(), 4u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
    EXPECT_EQ(SafeArrayDestroy(objects), S_OK);
    EXPECT_EQ(object.Refs(), 1u);
}

TEST(SafeArray, CopyIsDeepAndKeepsBoundsAndType)
{
    SAFEARRAYBOUND bounds[2] = {{2, 3}, {2, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_BSTR, 2, bounds);
    // The last element of the 2 by 2 array: (4 - 3) + (1 - 0) * 2 = 3, the highest slot.
    LONG index[2] = {4, 1};
    BSTR text = SysAllocString(u"corner");
    SafeArrayPutElement(psa, index, text);
    SysFreeString(text);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // The source is destroyed before the copy is read, so a string shared between the two would
    // show up as freed memory.
    SafeArrayDestroy(psa);
    LONG lower;
    SafeArrayGetLBound(copy, 1, &lower);
    EXPECT_EQ(lower, 3);
    VARTYPE vt;
    SafeArrayGetVartype(copy, &vt);
    EXPECT_EQ(vt, VT_BSTR);
    BSTR fetched = nullptr;
    ASSERT_EQ(SafeArrayGetElement(copy, index, &fetched), S_OK);
    EXPECT_EQ(std::u16string(fetched), u"corner");
    SysFreeString(fetched);
    SafeArrayDestroy(copy);

    // Copying null succeeds and sets the result to null, replacing the pointer to the array just
    // destroyed.
    EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
    EXPECT_EQ(copy, nullptr);
}

TEST(SafeArray, LockedArrayIsNotDestroyed)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, 1);
    void* data;
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    // Access and lock add to one count, now 2. Unlock brings it to 1, still too many to destroy;
    // Unaccess brings it to 0, after which a further Unlock is an error.
    ASSERT_EQ(SafeArrayLock(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, AllocationFaultsGiveNullOrOutOfMemory)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LONG arrays = StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY);
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 3), nullptr);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY), arrays);

    // A copy fails at its descriptor or at any string; nothing is left over.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        BSTR text = SysAllocString(u"s");
        SafeArrayPutElement(psa, &i, text);
        SysFreeString(text);
    }
    // Each pass moves the fault one allocation further on, until it lies past the last one the
    // copy makes and the copy succeeds.
    for (LONG n = 1;; ++n) {
        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
        SAFEARRAY* copy = nullptr;
        HRESULT hr = SafeArrayCopy(psa, &copy);
        // Disarmed before anything else runs: on the successful pass the fault has not struck yet
        // and would hit a later allocation.
        StandinDisarmAllFaults();
        if (hr == S_OK) {
            SafeArrayDestroy(copy);
            // Four allocations at the least must each have failed once, so the first success comes
            // at the fifth pass or later.
            EXPECT_GT(n, 4);  // the descriptor and three strings
            break;
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY) << "fault " << n;
        EXPECT_EQ(copy, nullptr);
        // Only the source array may be alive, so a half-made copy has been taken down again.
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY), arrays + 1);
    }

    // A failed put keeps the old element.
    LONG index = 0;
    BSTR text = SysAllocString(u"new");
    // Armed after the text exists, so the fault strikes the copy made inside the put. That copy
    // has to come before the old element is freed, or "s" would be lost.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(SafeArrayPutElement(psa, &index, text), E_OUTOFMEMORY);
    StandinDisarmAllFaults();
    SysFreeString(text);
    BSTR fetched = nullptr;
    SafeArrayGetElement(psa, &index, &fetched);
    EXPECT_EQ(std::u16string(fetched), u"s");
    SysFreeString(fetched);
    SafeArrayDestroy(psa);
}

}  // namespace
}  // namespace qiv::test
