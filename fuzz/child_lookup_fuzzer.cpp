// The document component's child lookup against the scan of the children
// through IXMLElement, over random sequences of DOM changes: elements made,
// inserted anywhere, moved, removed and renamed, text nodes, bursts of
// siblings past the index's threshold, and loads of another tree while
// elements of the old one are held and changed. After every step each held
// element's children are looked up both ways by a set of names and item
// numbers; whenever the component answers, it must answer exactly what the
// scan does (the same element, the same status).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "object/child_scan.h"
#include "object/item_name.h"
#include "platform/variant.h"
#include "platform/working_string.h"

namespace {

// Names that collide without regard to case, item names in and out of
// order, and names beyond ASCII (which the component leaves to the scan).
const char16_t* const kNames[] = {
    u"a",       u"A",      u"b", u"B",           u"VALUE0", u"value1", u"VALUE2", u"Value10",
    u"VALUE01", u"\u00C9", u"e", u"Stra\u00DFe", u"x",      u"F",      u"f",      u"a-long-name-kept-out-of-line"};
const char* const kProbes[] = {"a",
                               "A",
                               "b",
                               "value0",
                               "VALUE1",
                               "VALUE2",
                               "value10",
                               "e",
                               "E",
                               "x",
                               "f",
                               "F",
                               "A-LONG-NAME-KEPT-OUT-OF-LINE",
                               "missing"};
const LONG kProbeItems[] = {-1, 0, 1, 2, 3, 10, 11};
constexpr size_t kMostHeld = 24;
constexpr int kLongestBurst = 24;

qiv::Bstr NameBstr(uint8_t pick)
{
    const char16_t* name = kNames[pick % (sizeof kNames / sizeof kNames[0])];
    return qiv::Bstr(SysAllocString(reinterpret_cast<const OLECHAR*>(name)));
}

void CompareLookups(IXMLDocument* document, IXMLElement* parent)
{
    for (const char* probe : kProbes) {
        qiv::ComPtr<IXMLElement> scanned;
        const qiv::ChildScan scan = qiv::ScanForChildElement(parent, probe, scanned);
        qiv::ComPtr<IXMLElement> looked;
        HRESULT status = S_OK;
        if (!qiv::LookUpChildElement(document, parent, probe, looked, status)) continue;
        qivfuzz::Check(looked.Get() == scanned.Get(), "the child lookup found another element than the scan");
        qivfuzz::Check(status == scan.status, "the child lookup answered another status than the scan");
    }
    for (LONG number : kProbeItems) {
        qiv::ComPtr<IXMLElement> scanned;
        const qiv::ChildScan scan = qiv::ScanForChildElement(parent, qiv::ItemName(number), scanned);
        qiv::ComPtr<IXMLElement> looked;
        HRESULT status = S_OK;
        if (!qiv::LookUpItemElement(document, parent, number, looked, status)) continue;
        qivfuzz::Check(looked.Get() == scanned.Get(), "the item lookup found another element than the scan");
        qivfuzz::Check(status == scan.status, "the item lookup answered another status than the scan");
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
    qiv::ComPtr<IUnknown> unknown;
    qiv::ComPtr<IXMLDocument> document;
    qivfuzz::Check(SUCCEEDED(object->GetDocument(unknown.Put())) && SUCCEEDED(unknown.As(document)) && document,
                   "no document");
    std::vector<qiv::ComPtr<IXMLElement>> held;
    qiv::ComPtr<IXMLElement> root;
    document->get_root(root.Put());
    qivfuzz::Check(root.Get() != nullptr, "no root");
    held.push_back(root);

    qivfuzz::Input input(data, size);
    while (input.More()) {
        const uint8_t op = input.Byte();
        IXMLElement* target = held[input.Byte() % held.size()].Get();
        const auto index = static_cast<LONG>(static_cast<int8_t>(input.Byte()));
        switch (op % 8) {
        case 0:
        case 1: {  // a new element, or a text node, anywhere
            qiv::ComPtr<IXMLElement> made;
            const LONG type = op % 8 == 0 ? XMLELEMTYPE_ELEMENT : XMLELEMTYPE_TEXT;
            if (FAILED(document->createElement(qiv::LongVariant(type), g_emptyVariant, made.Put()))) break;
            if (type == XMLELEMTYPE_ELEMENT) made->put_tagName(NameBstr(input.Byte()).Get());
            target->addChild(made.Get(), index, -1);
            if (held.size() < kMostHeld) held.push_back(made);
            break;
        }
        case 2: {  // a held element moved, possibly within its parent
            IXMLElement* moved = held[input.Byte() % held.size()].Get();
            target->addChild(moved, index, -1);
            break;
        }
        case 3: {  // removed from its parent
            qiv::ComPtr<IXMLElement> parent;
            if (target->get_parent(parent.Put()) == S_OK && parent) parent->removeChild(target);
            break;
        }
        case 4: target->put_tagName(NameBstr(input.Byte()).Get()); break;
        case 5: {  // a burst of siblings, past the index's threshold
            const int count = input.Byte() % kLongestBurst;
            for (int i = 0; i < count; ++i) {
                qiv::ComPtr<IXMLElement> made;
                if (FAILED(
                        document->createElement(qiv::LongVariant(XMLELEMTYPE_ELEMENT), g_emptyVariant, made.Put()))) {
                    break;
                }
                made->put_tagName(NameBstr(input.Byte()).Get());
                target->addChild(made.Get(), -1, -1);
            }
            break;
        }
        case 6: {  // another tree; held elements of the old one stay usable
            qiv::Bstr xml = qiv::ToBstr("<DOCUMENT><a/><A>1</A><VALUE1/><b/><value0/></DOCUMENT>");
            qivfuzz::Check(SUCCEEDED(object->LoadXml(xml.Get())), "a load failed");
            qiv::ComPtr<IXMLElement> newRoot;
            document->get_root(newRoot.Put());
            if (newRoot && held.size() < kMostHeld) held.push_back(newRoot);
            break;
        }
        default: break;  // only the comparison below
        }
        for (const auto& element : held) CompareLookups(document.Get(), element.Get());
    }
    return 0;
}
