// Failing allocations and failing streams: a status, no leak, nothing
// changed, and the document still usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/implements.h"
#include "support/live_objects.h"
#include "support/unimplemented_stream.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// A stream over a string whose reads or writes can be made to fail. Lives
// on the test's stack: AddRef and Release do not count.
class ScriptedStream final : public Implements<ScriptedStream, NotCounted, UnimplementedStream> {
public:
    explicit ScriptedStream(std::string content) : m_content(std::move(content)) {}

    HRESULT readStatus = S_OK;       // answered by Read once the content is half read
    HRESULT writeStatus = S_OK;      // answered by every Write
    size_t writesBeforeFailure = 0;  // writes that succeed before writeStatus is answered
    bool shortWrites = false;        // Write takes one byte less than asked

    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // The position is checked before reading, so the failure comes after some data got
        // through. With 33 characters the limit is 16: reads of three bytes succeed at positions 0
        // to 15, and the seventh, at 18, fails.
        if (FAILED(readStatus) && m_position >= m_content.size() / 2) return readStatus;
        // At the end of the content n is 0 and the status is still S_OK, so a reader has to
        // recognise the end by the count.
        size_t n = std::min<size_t>(cb, m_content.size() - m_position);
        n = std::min<size_t>(n, 3);  // short reads, as some streams give
        std::memcpy(pv, m_content.data() + m_position, n);
        m_position += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        // The test comes before the countdown: with writesBeforeFailure at 1 the first write
        // succeeds and lowers it to 0, and the second answers writeStatus.
        if (FAILED(writeStatus) && writesBeforeFailure == 0) return writeStatus;
        if (writesBeforeFailure > 0) --writesBeforeFailure;
        // An empty write stays empty, since 0 - 1 would wrap to the largest ULONG.
        ULONG n = shortWrites && cb > 0 ? cb - 1 : cb;
        m_written.append(static_cast<const char*>(pv), n);
        if (pcbWritten) *pcbWritten = n;
        return S_OK;
    }
    const std::string& Written() const { return m_written; }

private:
    std::string m_content;
    size_t m_position = 0;
    std::string m_written;
};

ComPtr<IPersistStreamInit> PersistOf(IXMLDocument* document)
{
    ComPtr<IPersistStreamInit> persist;
    EXPECT_EQ(QueryTo(document, persist), S_OK);
    return persist;
}

TEST(XmlFaults, ShortReadsStillLoadEverything)
{
    ComPtr<IXMLDocument> document = NewDocument();
    ScriptedStream stream("<DOCUMENT><A>value</A></DOCUMENT>");
    // The stream gives at most three bytes a call, so tags and text arrive split. Load must keep
    // reading until the stream is empty and not take a short read for the end.
    ASSERT_EQ(PersistOf(document.Get())->Load(&stream), S_OK);
    EXPECT_EQ(Text(Root(document.Get()).Get()), u"value");
}

TEST(XmlFaults, FailingReadIsAnsweredAndTheTreeKept)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><KEEP/></DOCUMENT>");
    ScriptedStream stream("<DOCUMENT><A>value</A></DOCUMENT>");
    stream.readStatus = STG_E_READFAULT;
    EXPECT_EQ(PersistOf(document.Get())->Load(&stream), STG_E_READFAULT);
    // Half of the new content had been read when the stream failed, yet the document shows its
    // former child.
    EXPECT_EQ(TagName(Child(Root(document.Get()).Get(), 0).Get()), u"KEEP");
    EXPECT_FALSE(LastError(document.Get()).reason.empty());
}

TEST(XmlFaults, FailingAndShortWritesAreAnswered)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IPersistStreamInit> persist = PersistOf(document.Get());
    ScriptedStream failing("");
    failing.writeStatus = STG_E_MEDIUMFULL;
    EXPECT_EQ(persist->Save(&failing, TRUE), STG_E_MEDIUMFULL);
    ScriptedStream shortWrites("");
    shortWrites.shortWrites = true;
    // The stream answers S_OK here and reports only a smaller count. Save has to compare the count
    // with what it asked for and supply the error status itself.
    EXPECT_EQ(persist->Save(&shortWrites, TRUE), STG_E_MEDIUMFULL);
}

// A large document reaches the stream in several writes: together they
// are the whole text, and a write failing midway is the answer, with the
// document left dirty.
TEST(XmlFaults, LargeDocumentsAreWrittenInPiecesAndAFailingPieceIsAnswered)
{
    // The single long value and the 5000 small elements test both ways of filling a piece: text
    // larger than many small parts together, and many parts that add up.
    std::string text = "<DOCUMENT><Long>" + std::string(150000, 'x') + "</Long>";
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "V" + std::to_string(i);
        text += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
    }
    text += "</DOCUMENT>";
    ComPtr<IXMLDocument> document = DocumentFrom(text);
    ComPtr<IPersistStreamInit> persist = PersistOf(document.Get());

    ScriptedStream whole("");
    ASSERT_EQ(persist->Save(&whole, FALSE), S_OK);
    EXPECT_EQ(whole.Written(), SaveText(document.Get()));
    ULARGE_INTEGER size{};
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    // The interface asks only for an upper bound, but here the answer is exactly the number of
    // bytes written.
    EXPECT_EQ(size.QuadPart, whole.Written().size());

    ComPtr<IXMLElement> root = Root(document.Get());
    // Adding a child makes the document dirty, which the last check depends on.
    ASSERT_EQ(root->addChild(NewElement(document.Get(), u"Added").Get(), -1, 0), S_OK);
    ScriptedStream failing("");
    failing.writeStatus = STG_E_MEDIUMFULL;
    failing.writesBeforeFailure = 1;
    // TRUE asks Save to clear the dirty flag, which it may do only after everything is written.
    // Otherwise a caller would take the document for saved when only its first piece reached the
    // stream.
    EXPECT_EQ(persist->Save(&failing, TRUE), STG_E_MEDIUMFULL);
    EXPECT_FALSE(failing.Written().empty());
    // IsDirty answers S_OK for dirty and S_FALSE for unchanged.
    EXPECT_EQ(persist->IsDirty(), S_OK);
}

TEST(XmlFaults, FailingNodeAllocationsAnswerOutOfMemory)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> node;
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(document->createElement(LongVariant(XMLELEMTYPE_ELEMENT), EmptyVariant(), node.Put()), E_OUTOFMEMORY);
    EXPECT_FALSE(node);
    ComPtr<IXMLElementCollection> children;
    // The fault is armed anew before each call, so that each of the three meets a failing
    // allocation of its own.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    EXPECT_EQ(root->get_children(children.Put()), E_OUTOFMEMORY);
    EXPECT_FALSE(children);
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    Bstr name;
    EXPECT_EQ(root->get_tagName(name.Put()), E_OUTOFMEMORY);
    // The faults are disarmed before the tree is examined, so that the check itself cannot run
    // into one.
    StandinDisarmAllFaults();
    EXPECT_EQ(ChildCount(root.Get()), 1);
}

TEST(XmlFaults, LoadFailingAtEveryAllocationLeavesTheTreeUnchanged)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const std::string replacement = "<DOCUMENT><A x=\"1\">t</A><!--c--><?p d?><B><C/></B></DOCUMENT>";
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><KEEP>1</KEEP></DOCUMENT>");
    ComPtr<IPersistStreamInit> persist = PersistOf(document.Get());
    // The saved text serves as the picture of the whole tree, and the node count taken next
    // catches leaks that the text cannot show.
    const std::string before = SaveText(document.Get());
    LONG nodes = StandinLiveObjects(STANDIN_OBJECT_XML_NODE);
    bool loaded = false;
    LONG failures = 0;
    // The fault moves one allocation further each round, until a load finishes without reaching
    // it. The limit of 100 ends the loop if that does not happen, and loaded then stays false.
    for (LONG n = 1; n < 100 && !loaded; ++n) {
        ScriptedStream stream(replacement);
        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
        HRESULT hr = persist->Load(&stream);
        bool fired = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION) > 0;
        StandinDisarmAllFaults();
        if (hr == S_OK) {
            // A load that succeeds although an allocation failed would have swallowed the failure.
            EXPECT_FALSE(fired) << n;
            loaded = true;
            break;
        }
        ++failures;
        // Every failed round must leave the old tree as it was, since the next round starts from
        // the same document.
        EXPECT_EQ(hr, E_OUTOFMEMORY) << n;
        EXPECT_EQ(SaveText(document.Get()), before) << n;
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes) << n;
    }
    EXPECT_TRUE(loaded);
    EXPECT_GE(failures, 6) << "one for each node of the replacement";
    EXPECT_NE(SaveText(document.Get()).find("<C/>"), std::string::npos);
}

// Building the previous tree back after a failed load takes memory that
// the tree itself gave back: it must not fail where every allocation of the
// parse did.
TEST(XmlFaults, LoadWithEveryAllocationFailingPutsTheTreeBack)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    ComPtr<IXMLDocument> document =
        DocumentFrom("<DOCUMENT><KEEP a=\"1\">1</KEEP><!--c--><?p d?><MORE><X/><Y>2</Y></MORE></DOCUMENT>");
    ComPtr<IPersistStreamInit> persist = PersistOf(document.Get());
    const std::string before = SaveText(document.Get());
    const LONG nodes = StandinLiveObjects(STANDIN_OBJECT_XML_NODE);
    // The failures start at different points, so the parse has built a different amount of the new
    // tree when memory runs out.
    for (LONG n : {1, 2, 4}) {
        ScriptedStream stream("<DOCUMENT><A>1</A><B>2</B><C>3</C></DOCUMENT>");
        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, TRUE);
        const HRESULT hr = persist->Load(&stream);
        StandinDisarmAllFaults();
        EXPECT_EQ(hr, E_OUTOFMEMORY) << n;
        // Saving needs memory as well, so this comparison comes after the faults are disarmed.
        EXPECT_EQ(SaveText(document.Get()), before) << n;
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes) << n;
    }
}

TEST(XmlFaults, AReloadWithoutMemoryForThePreviousTreesImageKeepsTheTree)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // An image of several pieces, so that memory can run out after some
    // children of the root went: those must come back.
    std::string text = "<DOCUMENT>";
    const std::string value(2000, 'v');
    // 1500 elements with 2000 characters each make an image of more than three million characters.
    // The attribute a differs in each, so a child that came back in the wrong place would change
    // the saved text.
    for (int i = 0; i < 1500; ++i) {
        const std::string tag = "P" + std::to_string(i % 7);
        text += "<" + tag + " a=\"" + std::to_string(i) + "\">" + value + "</" + tag + ">";
    }
    text += "</DOCUMENT>";
    ComPtr<IXMLDocument> document = DocumentFrom(text.c_str());
    ComPtr<IPersistStreamInit> persist = PersistOf(document.Get());
    const std::string before = SaveText(document.Get());
    const LONG nodes = StandinLiveObjects(STANDIN_OBJECT_XML_NODE);
    for (LONG n = 1; n <= 3; ++n) {
        // A is not closed, so this load fails in the parser whatever the memory does, and the
        // previous tree is needed again.
        ScriptedStream broken("<DOCUMENT><A>1</DOCUMENT>");
        StandinArmFault(STANDIN_FAULT_TREE_IMAGE, n, TRUE);
        const HRESULT hr = persist->Load(&broken);
        // Exactly one injected failure shows that no more memory for the image is asked for after
        // the first refusal.
        EXPECT_EQ(StandinFaultsInjected(STANDIN_FAULT_TREE_IMAGE), 1) << n;
        StandinDisarmAllFaults();
        // The answer must be the parser's error: running out of memory for the image is dealt with
        // inside Load and must not hide why the document was refused.
        EXPECT_TRUE(FAILED(hr) && hr != E_OUTOFMEMORY) << std::hex << hr << " " << n;
        EXPECT_EQ(SaveText(document.Get()), before) << n;
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_XML_NODE), nodes) << n;
    }
    // Without an image a good load still replaces the tree.
    ScriptedStream good("<DOCUMENT><A>1</A></DOCUMENT>");
    // The large tree is still in place, so its image takes several pieces and the second one
    // fails. A load that succeeds does not need the image, so the answer is S_OK.
    StandinArmFault(STANDIN_FAULT_TREE_IMAGE, 2, TRUE);
    EXPECT_EQ(persist->Load(&good), S_OK);
    StandinDisarmAllFaults();
    EXPECT_NE(SaveText(document.Get()).find("<A>1</A>"), std::string::npos);
}

}  // namespace
}  // namespace qiv::test::xml
