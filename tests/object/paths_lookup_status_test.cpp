// What a child lookup answers when the component's requests fail or answer
// successes other than S_OK, and that the one-scan item index answers
// every item number exactly as the lookup of its name does.
#include <gtest/gtest.h>

#include <string>

#include "object/item_index.h"
#include "object/item_name.h"
#include "paths_tree_outline.h"
#include "scripted_element.h"

namespace qiv::test {
namespace {

// Differs from the other failures used in the scripts, so a status that comes back can be traced
// to the request that gave it.
constexpr HRESULT kRefused = E_ACCESSDENIED;

// A child script holds the tag, whether there is a tag at all, and then the statuses of fetching
// the child, querying it for an element and asking for its tag.
ChildScript Named(const char16_t* tag, HRESULT tagStatus = S_OK)
{
    return ChildScript{tag, true, S_OK, S_OK, tagStatus};
}
// Carries the tag B, the name being looked up, so the failure and not a different name is what
// keeps it from matching.
ChildScript FailingFetch() { return ChildScript{u"B", true, kRefused, S_OK, S_OK}; }
ChildScript FailingQuery(HRESULT query, const char16_t* tag = u"B")
{
    return ChildScript{tag, true, S_OK, query, S_OK};
}
ChildScript FailingTag(HRESULT tagStatus, const char16_t* tag = u"B")
{
    return ChildScript{tag, true, S_OK, S_OK, tagStatus};
}
ChildScript Untagged() { return ChildScript{u"", false, S_OK, S_OK, S_OK}; }

// A parent whose own requests succeed, leaving the children as the only source of failures.
ParentScript WithChildren(std::vector<ChildScript> items)
{
    return ParentScript{S_OK, true, S_OK, std::move(items), S_OK};
}

struct LookupCase {
    const char* what;
    ParentScript parent;
    HRESULT status;      // the lookup of "B" without create
    int yields;          // index of the child handed back, or -1
    bool createAppends;  // whether a lookup with create appends a new element
};

std::ostream& operator<<(std::ostream& os, const LookupCase& c) { return os << c.what; }

class LookupStatus : public ::testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
    }
    ComPtr<IQivXml2> m_object;
};

// Runs the same lookup twice on one scripted parent, first without and then with create, and
// counts the appended elements to see whether the second call added one.
TEST_P(LookupStatus, AnswersTheLastRequestAndCreatesOnlyAfterACompleteScan)
{
    const LookupCase& c = GetParam();
    // Attach takes over the reference that new starts with; taking another one would leak the
    // element.
    auto parent = ComPtr<ScriptedElement>::Attach(new ScriptedElement(c.parent));
    ComPtr<IXMLElement> found;
    // The scripts spell the tag B and the lookup asks for b, so a hit also depends on case
    // folding.
    EXPECT_EQ(Inner(m_object.Get())->FindChildElement(parent.Get(), "b", found.Put(), false), c.status);
    const IXMLElement* expected = c.yields < 0 ? nullptr : parent->Children()[static_cast<size_t>(c.yields)].Get();
    EXPECT_EQ(found.Get(), expected);

    ComPtr<IXMLElement> created;
    const HRESULT status = Inner(m_object.Get())->FindChildElement(parent.Get(), "b", created.Put(), true);
    // Two outcomes forbid an append: the child was found, or the scan was cut short and cannot
    // tell whether it exists. Both answer just as the lookup without create did.
    if (c.yields >= 0 || !c.createAppends) {
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(created.Get(), expected);
        EXPECT_EQ(parent->Appended(), 0);
    } else {
        // Once an element is appended, the status of addChild replaces that of the scan:
        // last_query_fails answers E_NOINTERFACE without create but S_OK with it.
        EXPECT_EQ(status, c.parent.addChild);
        ASSERT_TRUE(created);
        EXPECT_EQ(Address(created.Get()), "b");
        EXPECT_EQ(parent->Appended(), 1);
    }
}

// A failed request for the children, their count or one child ends the scan. A failed query or tag
// request only passes that child over, unless memory ran out. Without a match the last request's
// status stands, so E_NOINTERFACE followed by S_FALSE gives S_FALSE. A match ends the search at
// once with the status of its own tag request, so the second B is not reached.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LookupStatus,
    ::testing::Values(
        LookupCase{"children_request_fails", ParentScript{kRefused, true, S_OK, {}, S_OK}, kRefused, -1, false},
        LookupCase{"no_collection", ParentScript{S_FALSE, false, S_OK, {}, S_OK}, S_FALSE, -1, true},
        LookupCase{"length_request_fails", ParentScript{S_OK, true, kRefused, {Named(u"B")}, S_OK}, kRefused, -1,
                   false},
        LookupCase{"empty_collection", ParentScript{S_OK, true, S_FALSE, {}, S_OK}, S_FALSE, -1, true},
        LookupCase{"fetch_fails_before_the_match", WithChildren({Named(u"A"), FailingFetch(), Named(u"B")}), kRefused,
                   -1, false},
        LookupCase{"last_query_fails", WithChildren({Named(u"A"), FailingQuery(E_NOINTERFACE)}), E_NOINTERFACE, -1,
                   true},
        LookupCase{"last_tag_request_fails", WithChildren({Named(u"A"), FailingTag(E_FAIL)}), E_FAIL, -1, true},
        LookupCase{"later_request_replaces_a_failure",
                   WithChildren({FailingQuery(E_NOINTERFACE), Named(u"A", S_FALSE)}), S_FALSE, -1, true},
        LookupCase{"untagged_and_empty_tags_pass", WithChildren({Untagged(), Named(u"")}), S_OK, -1, true},
        LookupCase{"match_answers_its_tag_request",
                   WithChildren({FailingQuery(E_NOINTERFACE), Named(u"B", S_FALSE), Named(u"B")}), S_FALSE, 1, true},
        LookupCase{"children_passed_over_keep_the_search_going",
                   WithChildren({FailingQuery(E_NOINTERFACE), FailingTag(E_FAIL), Named(u"B")}), S_OK, 2, true},
        // Passing such a child over could append a twin of the element it is.
        LookupCase{"query_out_of_memory_ends_it", WithChildren({FailingQuery(E_OUTOFMEMORY), Named(u"B")}),
                   E_OUTOFMEMORY, -1, false},
        LookupCase{"tag_out_of_memory_ends_it", WithChildren({FailingTag(E_OUTOFMEMORY), Named(u"B")}), E_OUTOFMEMORY,
                   -1, false}),
    [](const ::testing::TestParamInfo<LookupCase>& param) { return std::string(param.param.what); });

// A failed append reports its status but still hands out the element, so a caller must not take a
// non-null element as proof that it is in the tree.
TEST(LookupStatus, FailedAppendStillHandsBackTheNewElement)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ParentScript script = WithChildren({Named(u"A")});
    script.addChild = kRefused;
    auto parent = ComPtr<ScriptedElement>::Attach(new ScriptedElement(script));
    ComPtr<IXMLElement> created;
    EXPECT_EQ(Inner(object.Get())->FindChildElement(parent.Get(), "B", created.Put(), true), kRefused);
    EXPECT_EQ(Address(created.Get()), "B");
    EXPECT_EQ(parent->Appended(), 1);
}

// The item index against one lookup per item name, over item numbers
// around and inside the window it was built for.
struct IndexCase {
    const char* what;
    ParentScript parent;
    bool complete;  // every request of the scan succeeded
};

std::ostream& operator<<(std::ostream& os, const IndexCase& c) { return os << c.what; }

class ItemIndexEquivalence : public ::testing::TestWithParam<IndexCase> {};

// Builds the shared child list with extra scripts inserted at a position from 0 to 8, where 8
// appends. The value1 entry comes before VALUE1 and answers S_FALSE, so item 1 must yield that
// earlier child together with its status.
std::vector<ChildScript> Items(std::vector<ChildScript> inserted, size_t at)
{
    std::vector<ChildScript> items = {Named(u"VALUE0"),  Named(u"value1", S_FALSE), Named(u"VALUE1"),
                                      Named(u"VALUE02"), Named(u"VALUE-1"),         Untagged(),
                                      Named(u"VALUE3"),  Named(u"VaLuE2")};
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return items;
}

// Builds the index in one pass and then compares it, number by number, with a separate lookup of
// the item's name on the same parent.
TEST_P(ItemIndexEquivalence, EveryNumberAnswersAsItsLookup)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    auto array = ComPtr<ScriptedElement>::Attach(new ScriptedElement(GetParam().parent));
    // The window covers the numbers -1 to 3.
    constexpr LONG kFirst = -1;
    constexpr LONG kCount = 5;
    ItemIndex index;
    index.Build(array.Get(), kFirst, kCount);
    EXPECT_EQ(index.Complete(), GetParam().complete);

    for (LONG n = kFirst; n < kFirst + kCount; ++n) {
        SCOPED_TRACE(n);
        ComPtr<IXMLElement> looked;
        const HRESULT status = Inner(object.Get())->FindChildElement(array.Get(), ItemName(n), looked.Put(), false);
        const ItemIndex::Entry* entry = index.Find(n);
        // A number without an entry shares one status, MissStatus, which must equal what a full
        // scan for that missing name would have ended with.
        EXPECT_EQ(entry ? entry->status : index.MissStatus(), status);
        EXPECT_EQ(entry ? entry->element.Get() : nullptr, looked.Get());
    }
}

// The position decides what is known before a failure. A failed fetch at 3 comes after items 0 and
// 1, so those two are still found and the others answer the failure. The unreadable VALUE0 at
// position 0 is passed over, so item 0 comes from the readable one behind it. S_FALSE counts as
// success, so all_answer and no_collection are complete.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ItemIndexEquivalence,
    ::testing::Values(
        IndexCase{"all_answer", WithChildren(Items({}, 0)), true},
        IndexCase{"passed_over_first", WithChildren(Items({FailingQuery(E_NOINTERFACE, u"VALUE0")}, 0)), false},
        IndexCase{"last_tag_request_fails", WithChildren(Items({FailingTag(E_FAIL, u"VALUE4")}, 8)), false},
        IndexCase{"fetch_fails", WithChildren(Items({FailingFetch()}, 3)), false},
        IndexCase{"out_of_memory", WithChildren(Items({FailingTag(E_OUTOFMEMORY)}, 2)), false},
        IndexCase{"length_request_fails", ParentScript{S_OK, true, kRefused, Items({}, 0), S_OK}, false},
        IndexCase{"no_collection", ParentScript{S_FALSE, false, S_OK, {}, S_OK}, true}),
    [](const ::testing::TestParamInfo<IndexCase>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace qiv::test
