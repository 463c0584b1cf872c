// Every kind of runtime object that the leak checks rely on is counted by
// the stand-in on every way it is made and freed: a test that forgets one
// shows up as a count that does not come back.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/platform.h"
#include "platform/variant.h"
#include "support/temporary_registry.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

// The name becomes part of the generated test's name, so it must be unique in the suite and hold
// nothing but letters, digits and underscores.
struct KindCase {
    const char* name;
    int kind;
    // Makes objects of the kind and answers how many it made, a number fixed
    // by what it does (never read from the counts under test); fills release
    // with what frees them.
    std::function<LONG(std::function<void()>& release)> make;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failing
// case would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.name; }

class LiveObjectKind : public ::testing::TestWithParam<KindCase> {};

// Compares with the count taken beforehand instead of with zero, so objects that live elsewhere in
// the process do no harm. For Bstrs the count must go from before to before + 4 and back.
TEST_P(LiveObjectKind, IsCountedWhileItLivesAndNoLonger)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const LONG before = StandinLiveObjects(GetParam().kind);
    std::function<void()> release;
    const LONG made = GetParam().make(release);
    // With zero made, both count checks would pass without testing anything.
    ASSERT_GT(made, 0) << "the case makes no object of its kind";
    EXPECT_EQ(StandinLiveObjects(GetParam().kind), before + made);
    // Calling an empty std::function throws, so a maker that forgot to set release is stopped
    // here.
    ASSERT_TRUE(release);
    release();
    EXPECT_EQ(StandinLiveObjects(GetParam().kind), before);
}

// Four strings are alive at the end: plain, counted, bytes and the duplicate in copy. The
// reallocation swaps one string for another, so it must leave the count as it was.
LONG Bstrs(std::function<void()>& release)
{
    BSTR plain = SysAllocString(u"plain");
    // A null source allocates room for four characters and copies none; nothing here reads them.
    BSTR counted = SysAllocStringLen(nullptr, 4);
    BSTR bytes = SysAllocStringByteLen("bytes", 5);
    SysReAllocString(&plain, u"grown text");  // one string for another
    // VariantCopy clears its destination first, so an uninitialised type field could make it free
    // a garbage pointer.
    VARIANT copy;
    VariantInit(&copy);
    VARIANT source;
    VariantInit(&source);
    // The source only borrows bytes. It is never cleared, because release frees that string itself
    // and a VariantClear here would free it twice.
    source.vt = VT_BSTR;
    source.bstrVal = bytes;
    VariantCopy(&copy, &source);
    // The closure copies bare pointers, so it may run only once. It is mutable because
    // VariantClear writes to the captured copy.
    release = [=]() mutable {
        SysFreeString(plain);
        SysFreeString(counted);
        SysFreeString(bytes);
        VariantClear(&copy);
    };
    return 4;
}

// A two-dimensional array, a vector and a duplicate of the vector make three. Each has its own
// descriptor and needs its own SafeArrayDestroy.
LONG SafeArrays(std::function<void()>& release)
{
    // Each bound is an element count and then a lower bound: 2 elements from index 0, and 3
    // elements from index 1.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
    SAFEARRAY* matrix = SafeArrayCreate(VT_I4, 2, bounds);
    SAFEARRAY* vector = SafeArrayCreateVector(VT_BSTR, 0, 2);
    SAFEARRAY* copy = nullptr;
    SafeArrayCopy(vector, &copy);
    release = [=] {
        SafeArrayDestroy(matrix);
        SafeArrayDestroy(vector);
        SafeArrayDestroy(copy);
    };
    return 3;
}

// A clone shares the bytes of its stream but is an object of its own with its own reference count,
// hence two.
LONG Streams(std::function<void()>& release)
{
    IStream* stream = nullptr;
    // A null handle makes the stream allocate its memory and TRUE ties that memory to the stream,
    // so release has no block to free.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    IStream* clone = nullptr;
    stream->Clone(&clone);
    release = [=] {
        clone->Release();
        stream->Release();
    };
    return 2;
}

LONG GlobalBlocks(std::function<void()>& release)
{
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Growing from 8 to 64 bytes may return a different handle, so the result replaces the old
    // one. It is still one block, which keeps the total at two.
    moveable = GlobalReAlloc(moveable, 64, GMEM_MOVEABLE);
    release = [=] {
        GlobalFree(fixed);
        GlobalFree(moveable);
    };
    return 2;
}

// The HRESULT is dropped: an empty pointer is what tells the callers that creation failed.
ComPtr<IXMLDocument> NewDocument()
{
    ComPtr<IXMLDocument> document;
    CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, document.PutVoid());
    return document;
}

LONG Documents(std::function<void()>& release)
{
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_TRUE(document);
    // The capture holds its own reference, which outlives the local one. Reset has to drop it
    // explicitly, since the test reads the count while the closure still exists.
    release = [document]() mutable { document.Reset(); };
    return 1;
}

// A new document loaded from text.
ComPtr<IXMLDocument> LoadedDocument(const char* text)
{
    ComPtr<IXMLDocument> document = NewDocument();
    ComPtr<IPersistStreamInit> persist;
    if (!document || FAILED(document.As(persist))) return nullptr;
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
    stream->Write(text, static_cast<ULONG>(std::strlen(text)), nullptr);
    // Writing leaves the position behind the last byte and Load reads from the current position,
    // so the stream is rewound first.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(stream.Get()), S_OK) << text;
    return document;
}

// Nodes: those a load makes and those made on their own. A node that a
// client still holds after its document went stays counted until released,
// and so do the children it holds.
LONG Nodes(std::function<void()>& release)
{
    ComPtr<IXMLDocument> document = LoadedDocument("<DOCUMENT><A/><B>text</B></DOCUMENT>");
    ComPtr<IXMLElement> root;
    ComPtr<IXMLElement> made;
    // Without a document both pointers stay empty, and the fixed answer of 5 then makes the count
    // check fail.
    if (document) {
        EXPECT_EQ(document->get_root(root.Put()), S_OK);
        EXPECT_EQ(document->createElement(Variant::FromLong(0).Detach(), VARIANT{}, made.Put()), S_OK);
    }
    // Dropped before the test reads the count, so from here on the nodes live through root and
    // made alone.
    document.Reset();
    release = [=]() mutable {
        made.Reset();
        root.Reset();
    };
    // DOCUMENT with A, B and B's text, and the node made on its own.
    return 5;
}

LONG Collections(std::function<void()>& release)
{
    ComPtr<IXMLDocument> document = LoadedDocument("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElement> root;
    ComPtr<IXMLElementCollection> children;
    // A failure on the way leaves children empty, which the test sees as a missing collection.
    if (document && SUCCEEDED(document->get_root(root.Put())) && root) {
        EXPECT_EQ(root->get_children(children.Put()), S_OK);
    }
    // A default capture takes just what the body names. The document and root therefore go when
    // this function returns, and the collection has to stay counted without them.
    release = [=]() mutable { children.Reset(); };
    return 1;
}

ComPtr<ITypeLib> ComponentTypeLibrary()
{
    const std::string path = std::string(QIV_BUILD_DIR) + "/QivXml.tlb";
    // Widens char by char, which gives the right UTF-16 name as long as the build path is ASCII.
    const std::u16string name(path.begin(), path.end());
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadTypeLib(name.c_str(), library.Put()), S_OK) << path;
    return library;
}

LONG TypeLibraries(std::function<void()>& release)
{
    ComPtr<ITypeLib> library = ComponentTypeLibrary();
    // The captured reference is the last one once the local goes, so Reset frees the library.
    release = [=]() mutable { library.Reset(); };
    return 1;
}

LONG TypeInfos(std::function<void()>& release)
{
    ComPtr<ITypeLib> library = ComponentTypeLibrary();
    ComPtr<ITypeInfo> first, second;
    // Indexes 0 and 1 need a library that describes at least two types. The library's own pointer
    // is dropped on return, so the two infos are held by themselves.
    if (library) {
        EXPECT_EQ(library->GetTypeInfo(0, first.Put()), S_OK);
        EXPECT_EQ(library->GetTypeInfo(1, second.Put()), S_OK);
    }
    release = [=]() mutable {
        first.Reset();
        second.Reset();
    };
    return 2;
}

// Counts open handles, not keys: creating Kinds\Key also brings the Kinds key into being, but just
// two handles come back.
LONG RegistryKeys(std::function<void()>& release)
{
    auto registry = std::make_shared<TemporaryRegistry>();
    HKEY created = nullptr, opened = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, "Kinds\\Key", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                    &created, nullptr);
    RegOpenKeyExA(HKEY_CLASSES_ROOT, "Kinds", 0, KEY_READ, &opened);
    // The body names registry so that the default capture takes it along, which keeps the
    // temporary registry in place until both handles are closed. It is a shared_ptr because
    // std::function needs a closure it can copy.
    release = [=] {
        RegCloseKey(created);
        RegCloseKey(opened);
        (void)registry;
    };
    return 2;
}

// Each row has to pair a kind with the function that makes it; with a mismatched pair the count
// would not rise by the number made.
INSTANTIATE_TEST_SUITE_P(Kinds, LiveObjectKind,
                         ::testing::Values(KindCase{"bstr", STANDIN_OBJECT_BSTR, Bstrs},
                                           KindCase{"safearray", STANDIN_OBJECT_SAFEARRAY, SafeArrays},
                                           KindCase{"stream", STANDIN_OBJECT_STREAM, Streams},
                                           KindCase{"global_memory", STANDIN_OBJECT_GLOBAL_MEMORY, GlobalBlocks},
                                           KindCase{"xml_document", STANDIN_OBJECT_XML_DOCUMENT, Documents},
                                           KindCase{"xml_node", STANDIN_OBJECT_XML_NODE, Nodes},
                                           KindCase{"xml_collection", STANDIN_OBJECT_XML_COLLECTION, Collections},
                                           KindCase{"typelib", STANDIN_OBJECT_TYPELIB, TypeLibraries},
                                           KindCase{"typeinfo", STANDIN_OBJECT_TYPEINFO, TypeInfos},
                                           KindCase{"registry_key", STANDIN_OBJECT_REGISTRY_KEY, RegistryKeys}),
                         [](const ::testing::TestParamInfo<KindCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qiv::test
