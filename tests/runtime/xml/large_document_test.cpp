// Documents and texts beyond 2 GiB, where expat's int sizes and the 32-bit
// length of an automation string end. The document is a few distinct pages
// of memory mapped again and again, so that the test costs their memory and
// the parse's time, not the document's size.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "xml/com_support.h"
#include "xml/tree_parser.h"
#include "xml/xml_statuses.h"

namespace qiv::test::xml {
namespace {

using standin::xml::ParseDocument;
using standin::xml::ParsedTree;
using standin::xml::ParseFailure;

constexpr size_t kUnit = size_t(4) << 20;
constexpr size_t kLineLength = 2048;

// A read-only view of `units` units: the first holds head, the last ends
// with tail, and every unit between is the same page run of blank lines.
class RepeatedUnits {
public:
    RepeatedUnits(size_t units, const std::string& head, const std::string& tail) : m_size(units * kUnit)
    {
        void* reserved = mmap(nullptr, m_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) return;
        m_base = static_cast<char*>(reserved);
        std::string blank(kUnit, ' ');
        for (size_t at = kLineLength - 1; at < kUnit; at += kLineLength) blank[at] = '\n';
        const int shared = memfd_create("blank-lines", 0);
        if (shared < 0 || write(shared, blank.data(), kUnit) != static_cast<ssize_t>(kUnit)) return;
        bool mapped = true;
        for (size_t unit = 1; unit + 1 < units && mapped; ++unit) {
            mapped = mmap(m_base + unit * kUnit, kUnit, PROT_READ, MAP_SHARED | MAP_FIXED, shared, 0) != MAP_FAILED;
        }
        close(shared);
        std::string first = blank;
        first.replace(0, head.size(), head);
        std::string last = blank;
        last.replace(kUnit - tail.size(), tail.size(), tail);
        mapped = mapped && Own(0, first) && Own(units - 1, last);
        m_ready = mapped;
    }
    ~RepeatedUnits()
    {
        if (m_base) munmap(m_base, m_size);
    }
    RepeatedUnits(const RepeatedUnits&) = delete;
    RepeatedUnits& operator=(const RepeatedUnits&) = delete;

    bool Ready() const { return m_ready; }
    const char* Data() const { return m_base; }
    size_t Size() const { return m_size; }

private:
    bool Own(size_t unit, const std::string& content)
    {
        void* page =
            mmap(m_base + unit * kUnit, kUnit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (page == MAP_FAILED) return false;
        std::memcpy(page, content.data(), kUnit);
        return true;
    }

    char* m_base = nullptr;
    size_t m_size;
    bool m_ready = false;
};

// Just over 2 GiB, most of it blank lines before the root, as a document
// with a small tree and much layout has it.
TEST(LargeDocument, BeyondTwoGibibytesLoads)
{
    const size_t units = (size_t(2) << 30) / kUnit + 1;
    RepeatedUnits document(units, "<?xml version=\"1.0\"?>\n", "<DOCUMENT><A>1</A></DOCUMENT>\n");
    ASSERT_TRUE(document.Ready());
    ASSERT_GT(document.Size(), size_t(0x80000000));

    ParsedTree tree;
    ParseFailure failure;
    ASSERT_EQ(ParseDocument(document.Data(), document.Size(), tree, failure), S_OK)
        << std::hex << failure.status << std::dec << " at line " << failure.line << ": " << failure.reason;
    ASSERT_TRUE(tree.root);
}

// A failure past 2 GiB still tells where it is.
TEST(LargeDocument, FailureBeyondTwoGibibytesTellsItsLine)
{
    const size_t units = (size_t(2) << 30) / kUnit + 1;
    RepeatedUnits document(units, "<?xml version=\"1.0\"?>\n", "<DOCUMENT><A>1</B></DOCUMENT>\n");
    ASSERT_TRUE(document.Ready());

    ParsedTree tree;
    ParseFailure failure;
    EXPECT_EQ(ParseDocument(document.Data(), document.Size(), tree, failure), standin::xml::kStatusMalformed)
        << failure.reason;
    // Every unit holds its blank lines; the head adds one line break.
    EXPECT_EQ(failure.line, document.Size() / kLineLength + 1) << failure.reason;
}

// A text longer than an automation string can carry is refused, never cut
// to what its length's low 32 bits say.
TEST(LargeDocument, TextBeyondWhatAStringCarriesIsRefused)
{
    const OLECHAR text[] = {'x', 0};
    for (size_t length : {size_t(0x100000001), size_t(0x80000000)}) {
        BSTR out = reinterpret_cast<BSTR>(1);
        // The length alone decides: the text is not read.
        EXPECT_EQ(standin::xml::CopyToBstr(standin::xml::XmlStringView(text, length), &out),
                  standin::xml::kStatusTooLarge)
            << length;
        EXPECT_EQ(out, nullptr);
    }
}

}  // namespace
}  // namespace qiv::test::xml
