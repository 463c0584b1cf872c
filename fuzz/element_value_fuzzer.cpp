// The document component's element values (IQivElementValue) against the
// IXMLElement requests they stand for, over random sequences: two documents
// get the same loads and the same DOM changes (elements, text nodes and
// removals anywhere), and every value read, value written, element made on
// a path and item run found is made on one through a store with the
// component's capabilities and on the other through a store without them;
// a run that the component reads whole as numbers holds those numbers.
// Both must answer the same statuses and values, and after every step the
// two documents must save to the same text.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "object/item_index.h"
#include "object/module_state.h"
#include "object/property_store.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

// Shapes that values meet: texts, CDATA, comments, instructions, element
// children, text beyond ASCII and items out of order.
const char* const kDocuments[] = {
    "<DOCUMENT><V>1</V><W/><L COUNT=\"3\"><VALUE0>0</VALUE0><VALUE1>1</VALUE1><VALUE2>2</VALUE2></L></DOCUMENT>",
    "<DOCUMENT><V>a<!--c-->b</V><W><!--set me--></W><X><?p d?></X><Y><![CDATA[1<2]]></Y></DOCUMENT>",
    ("<DOCUMENT><V>Stra&#xDF;e &#x4E2D;</V><W><V>2</V></W><L><value1>1</value1><VALUE01/><VALUE0/><Value1/>"
     "<VALUE-1/>t</L></DOCUMENT>"),
    "<DOCUMENT><L><VALUE0>0</VALUE0><VALUE1>1</VALUE1><VALUE2>2</VALUE2></L></DOCUMENT>",
    ("<DOCUMENT><L><VALUE2>1e400</VALUE2><VALUE0> -1.5e3 </VALUE0><VALUE1>+.25</VALUE1>"
     "<VALUE3>123456789012345678901</VALUE3><VALUE4>inf</VALUE4></L></DOCUMENT>"),
};
const char* const kTexts[] = {"7",
                              "",
                              "1 < 2 & 3",
                              "Stra\337e",
                              "bad\x01",
                              "a\r\nb",
                              "a text longer than sixty-four characters, which is widened another way than short ones"};
const char* const kNames[] = {"V", "w", "L", "New", "VALUE0", "value1", "1bad", "a b", "Stra\337e"};
// Tags of elements added through the DOM: items, and names beyond ASCII
// (which every code page here holds) that the component leaves to the scan.
const char16_t* const kTags[] = {u"VALUE1", u"value0", u"\u00C9", u"Stra\u00DFe", u"VALUE3"};
constexpr size_t kMostHeld = 24;
constexpr LONG kLongestRun = 8;

// One document with its store; Fast's may use the component's capabilities.
struct Side {
    qiv::ComPtr<IXMLDocument> document;
    qiv::DocumentCapabilities capabilities;

    qiv::PropertyStore Store(IQivXml2& object, BSTR marker, const std::string& templateXml)
    {
        return qiv::PropertyStore(object, document.Get(), marker, templateXml, &capabilities);
    }
};

std::string TextOf(qiv::PropertyStore store)
{
    qiv::Bstr xml;
    qivfuzz::Check(SUCCEEDED(store.GetXml(xml.Put())), "a document did not save");
    return qiv::ToWorkingString(xml.Get());
}

// What an item run found, as text that does not depend on the document.
std::string RunOutline(IXMLElement* array, LONG first, LONG count, IQivElementValue* values)
{
    qiv::ItemIndex index;
    index.Build(array, first, count, values);
    std::string outline = std::to_string(index.MissStatus()) + (index.Complete() ? "+" : "-");
    for (LONG number = first; number < first + count; ++number) {
        const qiv::ItemIndex::Entry* entry = index.Find(number);
        if (!entry) {
            outline += " none";
            continue;
        }
        qiv::Bstr tag;
        qiv::Bstr text;
        entry->element->get_tagName(tag.Put());
        entry->element->get_text(text.Put());
        outline += " " + std::to_string(entry->status) + ":" + qiv::ToWorkingString(tag.Get()) + "=" +
                   qiv::ToWorkingString(text.Get());
    }
    return outline;
}

// A run that the component reads whole as doubles must hold, item by item,
// the texts that convert to those doubles through an automation string.
void CheckRunNumbers(IXMLElement* fastArray, IXMLElement* plainArray, LONG first, LONG count, IQivElementValue* values,
                     qiv::PropertyStore plainStore)
{
    qiv::ItemNumbers numbers;
    numbers.type = VT_R8;
    numbers.elementSize = sizeof(DOUBLE);
    qiv::ItemIndex fastIndex;
    fastIndex.Build(fastArray, first, count, values, &numbers);
    if (!numbers.read) return;
    qivfuzz::Check(numbers.answer == S_OK, "a whole read of numbers failed without a fault");
    qiv::ItemIndex plainIndex;
    plainIndex.Build(plainArray, first, count);
    for (LONG i = 0; i < count; ++i) {
        const qiv::ItemIndex::Entry* entry = plainIndex.Find(first + i);
        qivfuzz::Check(entry != nullptr, "a whole read of numbers took an item that is not there");
        std::string text;
        qivfuzz::Check(plainStore.ReadElementText(entry->element.Get(), text) == S_OK,
                       "a whole read of numbers took an item that cannot be read");
        qiv::Variant number = qiv::Variant::FromBstr(qiv::ToBstr(text).Detach());
        qivfuzz::Check(VariantChangeType(number.Get(), number.Get(), 0, VT_R8) == S_OK,
                       "a whole read of numbers took a text that does not convert");
        DOUBLE read = 0;
        std::memcpy(&read, numbers.bytes.data() + static_cast<size_t>(i) * sizeof(DOUBLE), sizeof(read));
        qivfuzz::Check(std::memcmp(&read, &number->dblVal, sizeof(read)) == 0,
                       "a whole read of numbers gave another number");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qivfuzz::PrepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qivfuzz::LeakGuard guard;
    qiv::ComPtr<IQivXml2> object = qivfuzz::MakeObject();
    const qiv::Bstr marker = qiv::ToBstr("ENCODED");
    const std::string templateXml = "<DOCUMENT></DOCUMENT>";
    Side fast;
    Side plain;
    for (Side* side : {&fast, &plain}) {
        qivfuzz::Check(SUCCEEDED(CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument,
                                                  side->document.PutVoid())),
                       "no document");
    }
    fast.capabilities = qiv::DocumentCapabilities::Of(fast.document.Get());
    qivfuzz::Check(fast.capabilities.elementValue.Get() != nullptr, "our component offers no element values");
    const auto fastStore = [&] { return fast.Store(*object.Get(), marker.Get(), templateXml); };
    const auto plainStore = [&] { return plain.Store(*object.Get(), marker.Get(), templateXml); };

    // Held elements in pairs: the same node of each document.
    std::vector<std::pair<qiv::ComPtr<IXMLElement>, qiv::ComPtr<IXMLElement>>> held;
    const auto load = [&](const char* xml) {
        const qiv::Bstr text = qivfuzz::BytesToBstr(xml);
        qivfuzz::Check(fastStore().LoadXml(text.Get()) == S_OK && plainStore().LoadXml(text.Get()) == S_OK,
                       "a load failed");
        std::pair<qiv::ComPtr<IXMLElement>, qiv::ComPtr<IXMLElement>> roots;
        fast.document->get_root(roots.first.Put());
        plain.document->get_root(roots.second.Put());
        if (held.size() < kMostHeld) held.push_back(std::move(roots));
    };
    const auto hold = [&](qiv::ComPtr<IXMLElement> a, qiv::ComPtr<IXMLElement> b) {
        qivfuzz::Check((a.Get() != nullptr) == (b.Get() != nullptr), "one path found an element, the other none");
        if (a && held.size() < kMostHeld) held.emplace_back(std::move(a), std::move(b));
    };

    qivfuzz::Input input(data, size);
    load(input.Pick(kDocuments));
    while (input.More()) {
        const uint8_t op = input.Byte();
        auto& [a, b] = held[input.Byte() % held.size()];
        const auto index = static_cast<LONG>(static_cast<int8_t>(input.Byte()));
        switch (op % 8) {
        case 0: load(input.Pick(kDocuments)); break;
        case 1: {  // the same element found on a path from each root
            qiv::ComPtr<IXMLElement> foundA;
            qiv::ComPtr<IXMLElement> foundB;
            const std::string path = input.Pick(kNames);
            fastStore().ResolvePath(path, foundA.Put(), false);
            plainStore().ResolvePath(path, foundB.Put(), false);
            hold(foundA, foundB);
            break;
        }
        case 2: {  // a new text node (empty or not) or element anywhere, through the DOM
            const uint8_t kind = input.Byte() % 3;
            const qiv::Bstr text = qivfuzz::BytesToBstr(input.Pick(kTexts));
            const qiv::Bstr tag(SysAllocString(reinterpret_cast<const OLECHAR*>(input.Pick(kTags))));
            for (IXMLElement* parent : {a.Get(), b.Get()}) {
                IXMLDocument* document = parent == a.Get() ? fast.document.Get() : plain.document.Get();
                const LONG type = kind == 2 ? XMLELEMTYPE_ELEMENT : XMLELEMTYPE_TEXT;
                qiv::ComPtr<IXMLElement> made;
                if (FAILED(document->createElement(qiv::LongVariant(type), g_emptyVariant, made.Put()))) continue;
                if (kind == 1) made->put_text(text.Get());
                if (kind == 2) made->put_tagName(tag.Get());
                parent->addChild(made.Get(), index, -1);
            }
            break;
        }
        case 3: {  // removed from its parent
            for (IXMLElement* element : {a.Get(), b.Get()}) {
                qiv::ComPtr<IXMLElement> parent;
                if (element->get_parent(parent.Put()) == S_OK && parent) parent->removeChild(element);
            }
            break;
        }
        case 4: {
            const std::string text = input.Pick(kTexts);
            qivfuzz::Check(fastStore().WriteElementText(a.Get(), text) == plainStore().WriteElementText(b.Get(), text),
                           "a write answered another status");
            break;
        }
        case 5: {
            std::string textA;
            std::string textB;
            qivfuzz::Check(fastStore().ReadElementText(a.Get(), textA) == plainStore().ReadElementText(b.Get(), textB),
                           "a read answered another status");
            qivfuzz::Check(textA == textB, "a read gave another text");
            break;
        }
        case 6: {  // an element made on a path step
            const std::string name = input.Pick(kNames);
            qiv::ComPtr<IXMLElement> madeA;
            qiv::ComPtr<IXMLElement> madeB;
            qivfuzz::Check(fastStore().FindChildElement(a.Get(), name, madeA.Put(), true) ==
                               plainStore().FindChildElement(b.Get(), name, madeB.Put(), true),
                           "making an element answered another status");
            hold(madeA, madeB);
            break;
        }
        default: {  // an item run
            const LONG first = index % kLongestRun;
            const LONG count = input.Byte() % kLongestRun;
            qivfuzz::Check(RunOutline(a.Get(), first, count, fast.capabilities.elementValue.Get()) ==
                               RunOutline(b.Get(), first, count, nullptr),
                           "an item run found other items");
            CheckRunNumbers(a.Get(), b.Get(), first, count, fast.capabilities.elementValue.Get(), plainStore());
            break;
        }
        }
        qivfuzz::Check(TextOf(fastStore()) == TextOf(plainStore()), "the documents differ");
    }
    return 0;
}
