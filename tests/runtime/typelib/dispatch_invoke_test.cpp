// DispInvoke through the component's library into a recording IQivXml2:
// every parameter kind, coercions, named arguments and the error statuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "dispatch_test_support.h"
#include "recording_qiv_xml.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

// Invokes members of IQivXml2 by DISPID and checks what reaches the native methods. Args builds
// the arguments, Call hands them to DispInvoke with the type info, and RecordingQivXml keeps a
// text of the method and values it received, which the tests compare next to the status, the
// result VARIANT and the argument index. SetUp has to load the library and find the type info
// first, because the recorder is built from that info. Reference counts on the counted objects
// show whether a call kept or lost a reference.
class DispatchInvoke : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = LoadOrFail(QivXmlTypeLibPath());
        // A failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with a recorder that was never created.
        ASSERT_TRUE(m_library);
        m_info = TypeInfoOfGuid(m_library.Get(), IID_IQivXml2);
        ASSERT_TRUE(m_info);
        m_object = std::make_unique<RecordingQivXml>(m_info.Get());
        m_object->known.push_back(&m_parent);
    }

    void TearDown() override
    {
        // Whoever passes the EXCEPINFO owns the strings in it. SysFreeString accepts null, so
        // tests that raise no exception can run these lines too.
        SysFreeString(m_excep.bstrSource);
        SysFreeString(m_excep.bstrDescription);
        SysFreeString(m_excep.bstrHelpFile);
        // The recorder goes first, so that nothing it may still hold is counted below. The one
        // remaining reference is then the object's own.
        m_object.reset();
        EXPECT_EQ(m_parent.Refs(), 1u) << "an argument kept a reference";
    }

    HRESULT Call(DISPID id, Args& args, VARIANT* result = nullptr, WORD flags = DISPATCH_METHOD)
    {
        // The preset keeps an index left by an earlier call from passing as this one's. The tests
        // compare against 0, 1 and 2, never this value.
        m_argErr = 0xBAD;
        // The instance goes in as an untyped pointer, so the cast must pick the interface that the
        // type info describes. A pointer to another base could lead to a different method table.
        return DispInvoke(static_cast<IQivXml2*>(m_object.get()), m_info.Get(), id, flags, args.Params(), result,
                          &m_excep, &m_argErr);
    }

    ComPtr<ITypeLib> m_library;
    ComPtr<ITypeInfo> m_info;
    CountedObject m_parent{"parent"};
    // Stands for an object that answers for IUnknown but not for IDispatch. The coercion failures
    // below depend on that difference.
    CountedObject m_plainUnknown{"plain", false};
    std::unique_ptr<RecordingQivXml> m_object;
    EXCEPINFO m_excep{};
    UINT m_argErr = 0;
};

// One row of a call table. The arguments are a function and not a ready Args, because Args cannot
// be copied and each row needs a fresh one that is cleared at the end of its loop pass.
struct CallCase {
    const char* what;
    DISPID id;
    std::function<void(Args&)> args;
    const char* expected;
};

TEST_F(DispatchInvoke, EveryInParameterKindArrivesAsItsType)
{
    const std::vector<CallCase> cases = {
        {"BSTR", 7, [](Args& a) { a.Str(u"A.B"); }, "CreateItem(A.B)"},
        {"two BSTRs", 10, [](Args& a) { a.Str(u"p").Str(u"v"); }, "SetString(p,v)"},
        {"short", 12, [](Args& a) { a.Str(u"p").I2(-5); }, "SetShort(p,-5)"},
        {"long", 14, [](Args& a) { a.Str(u"p").I4(70000); }, "SetLong(p,70000)"},
        {"float", 16, [](Args& a) { a.Str(u"p").R4(1.5f); }, "SetFloat(p,1.5)"},
        {"double", 18, [](Args& a) { a.Str(u"p").R8(-2.25); }, "SetDouble(p,-2.25)"},
        {"IDispatch", 38, [&](Args& a) { a.Dispatch(&m_parent).Str(u"n").Str(u"t"); }, "AppendElement(parent,n,t)"},
        {"IUnknown asked for IDispatch", 38, [&](Args& a) { a.Unknown(&m_parent).Str(u"n").Str(u"t"); },
         "AppendElement(parent,n,t)"},
        {"empty as null IDispatch", 38, [](Args& a) { a.Empty().Str(u"n").Str(u"t"); }, "AppendElement(<none>,n,t)"},
        {"null as null IDispatch", 38, [](Args& a) { a.Null().Str(u"n").Str(u"t"); }, "AppendElement(<none>,n,t)"},
        {"no arguments", 36, [](Args&) {}, "Reset()"},
    };
    for (const CallCase& c : cases) {
        Args args;
        c.args(args);
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_I4;  // a method without [retval] leaves it empty
        EXPECT_EQ(Call(c.id, args, &result), S_OK) << c.what;
        EXPECT_EQ(m_object->LastCall(), c.expected) << c.what;
        EXPECT_EQ(result.vt, VT_EMPTY) << c.what;
        VariantClear(&result);
    }
    // Two rows passed this object. Each row's Args released its own reference when it was
    // destroyed, so a higher count here would come from the call.
    EXPECT_EQ(m_parent.Refs(), 1u);
}

TEST_F(DispatchInvoke, VariantByValueArrivesWordForWord)
{
    // The 24-byte VARIANT travels in memory on the stack, as g++ passes it.
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    real.dblVal = 3.5;
    // The test keeps ownership of this string: Args stores just a reference to it, and clearing a
    // VT_BYREF variant leaves the target alone. That is why it is cleared after the loop.
    VARIANT inner = Args::MakeBstr(u"abc");
    // The expected bits follow from the values. -2 as a 32-bit long is fffffffe, with nothing
    // above it because Args zeroes the whole VARIANT first. 3.5 is 1.75 times 2, which as a double
    // has the exponent digits 400 and the fraction digit c.
    const struct {
        std::function<void(Args&)> value;
        std::string expected;
    } cases[] = {
        {[](Args& a) { a.I4(-2); }, "vt=3 r=0,0,0 bits=fffffffe"},
        {[&](Args& a) { a.Raw(real); }, "vt=5 r=0,0,0 bits=400c000000000000"},
        {[](Args& a) { a.Raw(Args::MakeBstr(u"xyz")); }, "'xyz'"},
        // A variant by reference is passed as the variant it points at.
        {[&](Args& a) { a.ByRef(VT_VARIANT, &inner); }, "'abc'"},
    };
    for (const auto& c : cases) {
        Args args;
        args.Str(u"p").I4(1).I4(2).I4(3);
        c.value(args);
        ASSERT_EQ(Call(22, args), S_OK);
        const std::string call = m_object->LastCall();
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // variant's own text is searched for separately.
        EXPECT_EQ(call.rfind("SetStringArray(p,1,2,3,", 0), 0u) << call;
        EXPECT_NE(call.find(c.expected), std::string::npos) << call;
    }
    VariantClear(&inner);
}

TEST_F(DispatchInvoke, ArgumentsAreCoercedToTheParameterTypes)
{
    LONG variable = 33;
    VARIANT text = Args::MakeBstr(u"7");
    // The two by-reference rows need two steps: the reference is followed, then the value is
    // converted if its type differs. The variant holding the text "7" thus arrives as the short 7.
    // The text "1e2" is read as a double and printed as 100.
    const std::vector<CallCase> cases = {
        {"short into long", 14, [](Args& a) { a.Str(u"p").I2(9); }, "SetLong(p,9)"},
        {"text into long", 14, [](Args& a) { a.Str(u"p").Str(u"12"); }, "SetLong(p,12)"},
        {"long by reference", 14, [&](Args& a) { a.Str(u"p").ByRef(VT_I4, &variable); }, "SetLong(p,33)"},
        {"variant by reference", 12, [&](Args& a) { a.Str(u"p").ByRef(VT_VARIANT, &text); }, "SetShort(p,7)"},
        {"long into BSTR", 7, [](Args& a) { a.I4(42); }, "CreateItem(42)"},
        {"double into float", 16, [](Args& a) { a.Str(u"p").R8(2.5); }, "SetFloat(p,2.5)"},
        {"text into double", 18, [](Args& a) { a.Str(u"p").Str(u"1e2"); }, "SetDouble(p,100)"},
    };
    for (const CallCase& c : cases) {
        Args args;
        c.args(args);
        EXPECT_EQ(Call(c.id, args), S_OK) << c.what;
        EXPECT_EQ(m_object->LastCall(), c.expected) << c.what;
    }
    // The caller's variables are read, not changed.
    EXPECT_EQ(variable, 33);
    // The variant must still hold a BSTR. Converting it in place would have left a short here.
    EXPECT_EQ(DescribeValue(text), "BSTR:7");
    VariantClear(&text);
}

TEST_F(DispatchInvoke, RetvalComesBackAsTheResult)
{
    // The expected text is a std::string, not a const char*, because PointerText builds it at run
    // time and the row must own it. Each object pointer is cast to the interface the result should
    // carry, since an object with several bases can have a different address for each.
    const struct {
        DISPID id;
        std::function<void(Args&)> args;
        std::string expected;
    } cases[] = {
        {11, [](Args& a) { a.Str(u"p"); }, "BSTR:text"},
        {13, [](Args& a) { a.Str(u"p"); }, "I2:-7"},
        {15, [](Args& a) { a.Str(u"p"); }, "I4:70000"},
        {17, [](Args& a) { a.Str(u"p"); }, "R4:1.5"},
        {19, [](Args& a) { a.Str(u"p"); }, "R8:-2.25"},
        {21, [](Args& a) { a.Str(u"p"); }, "I4:3"},
        {23, [](Args& a) { a.Str(u"p").I4(0).I4(2); }, "BSTR:items"},
        {35, [](Args&) {}, "BSTR:<DOCUMENT/>"},
        {39, [&](Args& a) { a.Dispatch(&m_parent); }, "BSTR:inner"},
        {9, [](Args&) {}, PointerText("UNKNOWN", static_cast<IUnknown*>(&m_object->document))},
        {37, [](Args& a) { a.Null().Str(u"n").Str(u"t"); },
         PointerText("DISPATCH", static_cast<IDispatch*>(&m_object->element))},
        {40, [](Args& a) { a.Null().Str(u"n"); }, PointerText("DISPATCH", static_cast<IDispatch*>(&m_object->element))},
    };
    for (const auto& c : cases) {
        Args args;
        c.args(args);
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Call(c.id, args, &result), S_OK) << c.id;
        EXPECT_EQ(DescribeValue(result), c.expected) << c.id;
        // Clearing the result frees the returned string or releases the returned object, which the
        // counts after the loop rely on.
        VariantClear(&result);
    }
    // The element was returned twice, by 37 and by 40. A count of 1 means that each returned
    // reference was matched by one release.
    EXPECT_EQ(m_object->element.Refs(), 1u);
    EXPECT_EQ(m_object->document.Refs(), 1u);
}

TEST_F(DispatchInvoke, RetvalWithoutResultIsReleased)
{
    Args args;
    args.Null().Str(u"n").Str(u"t");
    // With no result pointer there is nobody to take over the returned element, so the call itself
    // has to release it. Otherwise the count below would be 2.
    EXPECT_EQ(Call(37, args), S_OK);
    EXPECT_EQ(m_object->element.Refs(), 1u);
    Args path;
    path.Str(u"p");
    EXPECT_EQ(Call(11, path), S_OK);  // the BSTR is freed: the live-object check sees it
}

TEST_F(DispatchInvoke, NamedArgumentsGoToTheParametersTheyName)
{
    std::vector<MEMBERID> ids;
    // The IDs come back in the order asked: the method first, then count, then values. The last
    // two serve as names for the arguments below.
    ASSERT_EQ(IdsOfNames(m_info.Get(), {"SetStringArray", "count", "values"}, ids), S_OK);
    Args args;
    // The three positional values fill the first three parameters. The named ones are given in
    // reverse, 9 for values and then 3 for count, yet count must arrive fourth and values fifth.
    args.Str(u"p").I4(1).I4(2).Named(ids[2]).I4(9).Named(ids[1]).I4(3);
    ASSERT_EQ(Call(ids[0], args), S_OK);
    EXPECT_EQ(m_object->LastCall().rfind("SetStringArray(p,1,2,3,vt=3 ", 0), 0u) << m_object->LastCall();

    Args allNamed;
    // A parameter's DISPID is its position from zero, so 5 goes to the second parameter and "q" to
    // the first, with no positional argument at all.
    allNamed.Named(1).I4(5).Named(0).Str(u"q");
    ASSERT_EQ(Call(14, allNamed), S_OK);
    EXPECT_EQ(m_object->LastCall(), "SetLong(q,5)");
}

TEST_F(DispatchInvoke, UnknownOrRepeatedNamedArgumentsAreNotFound)
{
    Args unknown;
    // Params() puts named arguments first, so rgvarg holds 1, 2 and then "p". The unknown name 7
    // belongs to index 1.
    unknown.Str(u"p").Named(1).I4(1).Named(7).I4(2);
    EXPECT_EQ(Call(14, unknown), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(m_argErr, 1u);  // the second named argument

    Args repeated;
    // The positional "p" already fills parameter 0, so naming 0 gives it a second value. The named
    // argument is the one reported, at index 0.
    repeated.Str(u"p").Named(0).Str(u"again");
    EXPECT_EQ(Call(14, repeated), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(m_argErr, 0u);

    Args putOnMethod;
    // This special name marks the new value in a property put. Member 14 is a method, so the name
    // matches none of its parameters.
    putOnMethod.Str(u"p").Named(DISPID_PROPERTYPUT).I4(1);
    EXPECT_EQ(Call(14, putOnMethod), DISP_E_PARAMNOTFOUND);
    EXPECT_TRUE(m_object->calls.empty());
}

TEST_F(DispatchInvoke, WrongArgumentCountIsBadParamCount)
{
    Args tooMany;
    tooMany.Str(u"p").I4(1).I4(2);
    EXPECT_EQ(Call(14, tooMany), DISP_E_BADPARAMCOUNT);
    Args tooFew;
    tooFew.Str(u"p");
    EXPECT_EQ(Call(14, tooFew), DISP_E_BADPARAMCOUNT);
    Args none;
    EXPECT_EQ(Call(7, none), DISP_E_BADPARAMCOUNT);
    // A [retval] is never supplied by the caller.
    Args withRetval;
    // Member 15 takes a path and returns its long through [retval]. The extra 0 is therefore one
    // argument too many, although the native method has a place for it.
    withRetval.Str(u"p").I4(0);
    EXPECT_EQ(Call(15, withRetval), DISP_E_BADPARAMCOUNT);
    EXPECT_TRUE(m_object->calls.empty());
}

TEST_F(DispatchInvoke, FailedCoercionNamesTheArgument)
{
    // Positional arguments are stored last-first, so among three the first has index 2, and among
    // two it has index 1. In the row with named arguments they keep the order they were added in,
    // so the text "x" is index 0. The value 100000 overflows because a short ends at 32767.
    const struct {
        const char* what;
        DISPID id;
        std::function<void(Args&)> args;
        HRESULT status;
        UINT argErr;  // index in rgvarg: the last argument is 0
    } cases[] = {
        {"text that is no number", 14, [](Args& a) { a.Str(u"p").Str(u"abc"); }, DISP_E_TYPEMISMATCH, 0},
        {"long too big for short", 12, [](Args& a) { a.Str(u"p").I4(100000); }, DISP_E_OVERFLOW, 0},
        {"object for a BSTR", 14, [&](Args& a) { a.Unknown(&m_plainUnknown).I4(1); }, DISP_E_TYPEMISMATCH, 1},
        {"number for IDispatch", 38, [](Args& a) { a.I4(1).Str(u"n").Str(u"t"); }, DISP_E_TYPEMISMATCH, 2},
        {"IUnknown without IDispatch", 38, [&](Args& a) { a.Unknown(&m_plainUnknown).Str(u"n").Str(u"t"); },
         DISP_E_TYPEMISMATCH, 2},
        {"bad text after a good object", 38,  // the object's reference is given back
         [&](Args& a) { a.Dispatch(&m_parent).Str(u"n").Unknown(&m_plainUnknown); }, DISP_E_TYPEMISMATCH, 0},
        {"named argument", 14, [](Args& a) { a.Named(1).Str(u"x").Named(0).Str(u"p"); }, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        Args args;
        c.args(args);
        EXPECT_EQ(Call(c.id, args), c.status) << c.what;
        EXPECT_EQ(m_argErr, c.argErr) << c.what;
    }
    // An argument that cannot be converted must stop the call before the method runs, so that no
    // method sees a partly converted list.
    EXPECT_TRUE(m_object->calls.empty());
    EXPECT_EQ(m_parent.Refs(), 1u);
    EXPECT_EQ(m_plainUnknown.Refs(), 1u);
}

TEST_F(DispatchInvoke, UnknownMemberOrInvokeKindIsMemberNotFound)
{
    // Member 36 exists, but as a method. Asking for it purely as a property get or put must fail
    // just like the unknown ID 999.
    const struct {
        DISPID id;
        WORD flags;
    } cases[] = {
        {999, DISPATCH_METHOD},        {36, DISPATCH_PROPERTYPUT},
        {36, DISPATCH_PROPERTYGET},    {0x60000001, DISPATCH_METHOD},  // AddRef: restricted
        {0x60010003, DISPATCH_METHOD},                                 // Invoke: restricted
    };
    for (const auto& c : cases) {
        Args args;
        EXPECT_EQ(Call(c.id, args, nullptr, c.flags), DISP_E_MEMBERNOTFOUND) << c.id;
    }
    EXPECT_TRUE(m_object->calls.empty());

    // Script engines call methods with both flags set.
    Args args;
    EXPECT_EQ(Call(36, args, nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(m_object->LastCall(), "Reset()");
}

TEST_F(DispatchInvoke, FailingMethodIsAnExceptionCarryingItsStatus)
{
    // The recorder still logs the call and then returns this status, so the test can tell a method
    // that failed from one that was never reached.
    m_object->failWith = E_ACCESSDENIED;
    Args args;
    // These arguments serve two calls. That works because Params() rebuilds its layout from the
    // values Args owns each time.
    args.Str(u"out.xml");
    EXPECT_EQ(Call(32, args), DISP_E_EXCEPTION);
    EXPECT_EQ(m_excep.scode, E_ACCESSDENIED);
    // EXCEPINFO carries its error in either wCode or scode, and the other one must be zero.
    EXPECT_EQ(m_excep.wCode, 0);
    EXPECT_EQ(m_object->LastCall(), "SaveToFile(out.xml)");

    // Without EXCEPINFO the status itself is the answer.
    EXPECT_EQ(DispInvoke(static_cast<IQivXml2*>(m_object.get()), m_info.Get(), 32, DISPATCH_METHOD, args.Params(),
                         nullptr, nullptr, nullptr),
              E_ACCESSDENIED);

    // A failing getter leaves the result empty and nothing behind.
    Args path;
    path.Str(u"p");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(11, path, &result), DISP_E_EXCEPTION);
    EXPECT_EQ(result.vt, VT_EMPTY);
    // The injected failure is switched off, so the E_NOTIMPL expected below has to come from
    // member 8 itself.
    m_object->failWith = S_OK;

    Args reserved;
    reserved.I4(0);
    EXPECT_EQ(Call(8, reserved), DISP_E_EXCEPTION);
    EXPECT_EQ(m_excep.scode, E_NOTIMPL);
}

TEST_F(DispatchInvoke, MalformedCallsAreInvalidArguments)
{
    IQivXml2* self = m_object.get();
    EXPECT_EQ(DispInvoke(self, m_info.Get(), 36, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    // Named arguments are counted in cArgs as well, so one named argument among zero arguments
    // contradicts itself.
    DISPPARAMS moreNamedThanArgs{nullptr, nullptr, 0, 1};
    EXPECT_EQ(DispInvoke(self, m_info.Get(), 36, DISPATCH_METHOD, &moreNamedThanArgs, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    // This is a valid empty argument list for Reset(), so the next two calls can fail only for
    // their null instance or null type info.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(DispInvoke(nullptr, m_info.Get(), 36, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(DispInvoke(self, nullptr, 36, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_TRUE(m_object->calls.empty());
}

TEST_F(DispatchInvoke, ObjectsOwnIDispatchRoutesThroughTheTypeInfo)
{
    IDispatch* dispatch = m_object.get();
    // The odd casing checks that names are matched without regard to case. The string is not const
    // because the names array takes writable pointers.
    std::u16string name = u"sEtLoNg";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 14);
    Args args;
    // The second argument is text for a long parameter, so coercion must also work when the call
    // enters through the object's own Invoke.
    args.Str(u"A.B").Str(u"12");
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, args.Params(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(m_object->LastCall(), "SetLong(A.B,12)");
}

TEST_F(DispatchInvoke, MethodTableViewInvokesTheSameSlots)
{
    // The same interface is described here as a method table, not as a dispatch interface. Member
    // 14 must lead to the same native method from either description.
    ComPtr<ITypeInfo> vtable = VtableView(m_info.Get());
    Args args;
    args.Str(u"p").I4(4);
    VARIANT result;
    VariantInit(&result);
    // Inherited members are reached through the base chain.
    EXPECT_EQ(vtable->Invoke(static_cast<IQivXml2*>(m_object.get()), 14, DISPATCH_METHOD, args.Params(), &result,
                             nullptr, nullptr),
              S_OK);
    EXPECT_EQ(m_object->LastCall(), "SetLong(p,4)");
}

TEST_F(DispatchInvoke, FirstCallsFromManyThreadsShareOnePreparedCall)
{
    // A fresh library: no call has been prepared yet.
    ComPtr<ITypeLib> library = LoadOrFail(QivXmlTypeLibPath());
    ComPtr<ITypeInfo> info = TypeInfoOfGuid(library.Get(), IID_IQivXml2);
    constexpr int kThreads = 8;
    constexpr int kCalls = 50;
    // Each thread gets its own recorder, so the logs need no lock. The type info is what the
    // threads share.
    std::vector<std::unique_ptr<RecordingQivXml>> objects;
    for (int t = 0; t < kThreads; ++t) objects.push_back(std::make_unique<RecordingQivXml>(info.Get()));
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, and each thread writes just its own
    // element, so no two threads touch the same one.
    std::vector<HRESULT> failures(kThreads, S_OK);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and stays alive until the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                Args args;
                // With i below 50 the values of different threads cannot meet: thread 3 sends 3000
                // to 3049. A value that crossed over from another thread would show in the log.
                args.Str(u"p").I4(t * 1000 + i);
                const HRESULT hr = DispInvoke(static_cast<IQivXml2*>(objects[size_t(t)].get()), info.Get(), 14,
                                              DISPATCH_METHOD, args.Params(), nullptr, nullptr, nullptr);
                if (FAILED(hr)) failures[size_t(t)] = hr;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[size_t(t)], S_OK);
        // This has to be fatal, because back() on an empty log is undefined.
        ASSERT_EQ(objects[size_t(t)]->calls.size(), size_t(kCalls));
        EXPECT_EQ(objects[size_t(t)]->calls.back(), "SetLong(p," + std::to_string(t * 1000 + kCalls - 1) + ")");
    }
}

}  // namespace
}  // namespace qiv::test
