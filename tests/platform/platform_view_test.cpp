// The system's platform view hands out the toolkit's own types, and the
// identifiers of the interfaces the component uses.
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/error_boundary.h"
#include "platform/implements.h"
#include "platform/interface_id.h"
#include "platform/kernel_handles.h"
#include "platform/safe_array.h"
#include "platform/variant.h"

namespace qiv {
namespace {

// These are settled at compile time and ask for the very same type: an alias passes, while a
// wrapper or a derived class stops the build.
static_assert(std::is_same_v<Bstr, comkit::Bstr>);
static_assert(std::is_same_v<Variant, comkit::Variant>);
static_assert(std::is_same_v<ComPtr<IUnknown>, comkit::ComPtr<IUnknown>>);
static_assert(std::is_same_v<SafeArray, comkit::SafeArray>);
static_assert(std::is_same_v<GlobalMemory, comkit::GlobalMemory>);
static_assert(std::is_same_v<RegistryKey, comkit::RegistryKey>);
static_assert(std::is_same_v<FileDescriptor, comkit::FileDescriptor>);
static_assert(std::is_same_v<HResultError, comkit::HResultError>);

TEST(PlatformView, InterfaceIdentifiers)
{
    // Reference members bind straight to the identifiers; should one be a temporary, the braces of
    // the array keep it alive as long as the array.
    struct Case {
        const IID& traitSays;
        const IID& platformSays;
    };
    const Case cases[] = {
        {IidOf<IUnknown>(), IID_IUnknown},
        {IidOf<IDispatch>(), IID_IDispatch},
        {IidOf<IClassFactory>(), IID_IClassFactory},
        {IidOf<ITypeLib>(), IID_ITypeLib},
        {IidOf<ITypeInfo>(), IID_ITypeInfo},
        {IidOf<IStream>(), IID_IStream},
        {IidOf<IPersistStreamInit>(), IID_IPersistStreamInit},
        {IidOf<IXMLDocument>(), IID_IXMLDocument},
        {IidOf<IXMLElement>(), IID_IXMLElement},
        {IidOf<IXMLElementCollection>(), IID_IXMLElementCollection},
        {IidOf<IXMLError>(), IID_IXMLError},
    };
    // Compares the identifiers by value, so two separate definitions of the same identifier still
    // match.
    for (const Case& c : cases) EXPECT_TRUE(IsEqualIID(c.traitSays, c.platformSays));
}

TEST(PlatformView, VariantsBuiltInPlace)
{
    // Neither an empty variant nor a long owns anything, so no VariantClear is needed here.
    const VARIANT empty = EmptyVariant();
    EXPECT_EQ(empty.vt, VT_EMPTY);
    const VARIANT number = LongVariant(-7);
    EXPECT_EQ(number.vt, VT_I4);
    EXPECT_EQ(number.lVal, -7);
}

// Access to an array's data ends with its holder or at Unaccess, and the
// array stays its owner's.
TEST(PlatformView, SafeArrayDataEndsItsAccess)
{
    SafeArray array(SafeArrayCreateVector(VT_I4, 0, 2));
    ASSERT_TRUE(array);
    {
        // The inner scope ends the access through the holder's destructor, with no call to
        // Unaccess.
        SafeArrayData data;
        ASSERT_EQ(data.Access(array.Get()), S_OK);
        data.As<LONG>()[1] = 7;
        // The refusal must leave the array whole, because its element is read back below.
        EXPECT_EQ(SafeArrayDestroy(array.Get()), DISP_E_ARRAYISLOCKED);
    }
    // Index 1 is the slot written through the typed pointer, now read by the ordinary element
    // call.
    LONG index = 1;
    LONG value = 0;
    ASSERT_EQ(SafeArrayGetElement(array.Get(), &index, &value), S_OK);
    EXPECT_EQ(value, 7);

    SafeArrayData data;
    ASSERT_EQ(data.Access(array.Get()), S_OK);
    // Here the access ends early, and its status can be seen. The holder outlives the array, so
    // its destructor must find nothing left to release.
    EXPECT_EQ(data.Unaccess(), S_OK);
    // Detach hands the array over to this call, which keeps the SafeArray destructor from
    // destroying it again. S_OK also shows that both accesses gave their locks back.
    EXPECT_EQ(SafeArrayDestroy(array.Detach()), S_OK);
}

}  // namespace
}  // namespace qiv
