/*
 * Checks how ComPtr changes an object's reference count by reading the count after each step. The
 * fixture's tests begin with one raw reference of their own, so an expected count is that one plus
 * the ComPtrs and extra raw references alive at that point. The last test instead uses an object
 * whose destructor looks back at the ComPtr that is letting go of it.
 */
#include <gtest/gtest.h>

#include <utility>

#include "comkit/test_interfaces.h"

namespace comkit::test {
namespace {

// A fresh object whose only reference the test holds.
struct Fixture : ::testing::Test {
    // Declared before object because members are initialized in declaration order and object's
    // initializer is handed this counter.
    int destroyed = 0;
    Tracked* object = new Tracked(destroyed);
    ~Fixture() override
    {
        if (!destroyed) object->Release();
    }
};

using ComPtrTest = Fixture;

TEST_F(ComPtrTest, SharingCopyingAndMovingCountAsTheyShould)
{
    {
        ComPtr<Tracked> shared(object);
        EXPECT_EQ(CountOf(object), 2u);
        ComPtr<Tracked> copy(shared);
        EXPECT_EQ(CountOf(object), 3u);
        ComPtr<Tracked> moved(std::move(copy));
        // The move carries the reference over without counting: the three are the fixture's,
        // shared's and now moved's.
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved.Get(), object);
        EXPECT_EQ(CountOf(object), 3u);
        ComPtr<Tracked> assigned;
        assigned = shared;
        EXPECT_EQ(CountOf(object), 4u);
        assigned = assigned;  // a self-assignment keeps the reference
        EXPECT_EQ(CountOf(object), 4u);
        assigned = std::move(moved);  // drops its own reference, takes moved's
        EXPECT_EQ(CountOf(object), 3u);
        assigned = nullptr;
        EXPECT_EQ(CountOf(object), 2u);
    }
    // Leaving the scope released what shared and assigned held; copy and moved were already empty.
    EXPECT_EQ(CountOf(object), 1u);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ComPtrTest, AttachAdoptsAndDetachSurrenders)
{
    // This is the reference Attach adopts without adding one: the count goes from 1 to 2 here, and
    // back to 1 when adopted is destroyed.
    object->AddRef();
    {
        ComPtr<Tracked> adopted = ComPtr<Tracked>::Attach(object);
        EXPECT_EQ(CountOf(object), 2u);
    }
    EXPECT_EQ(CountOf(object), 1u);

    ComPtr<Tracked> holder(object);
    Tracked* raw = holder.Detach();
    EXPECT_FALSE(holder);
    EXPECT_EQ(raw, object);
    EXPECT_EQ(CountOf(object), 2u);
    raw->Release();
}

TEST_F(ComPtrTest, PutReleasesTheOldReferenceFirst)
{
    ComPtr<Tracked> holder(object);
    Tracked** slot = holder.Put();
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(CountOf(object), 1u);
    // Writing through the slot counts nothing, so the reference that holder will later release has
    // to be added by hand.
    object->AddRef();
    *slot = object;  // as a callee fills an [out] parameter
    EXPECT_EQ(CountOf(object), 2u);
    holder.Reset();
    EXPECT_EQ(CountOf(object), 1u);
}

TEST_F(ComPtrTest, CopyToHandsOutANewReference)
{
    ComPtr<Tracked> holder(object);
    ITestOther* out = nullptr;
    holder.CopyTo(&out);
    EXPECT_EQ(out, static_cast<ITestOther*>(object));
    EXPECT_EQ(CountOf(object), 3u);
    out->Release();

    ComPtr<Tracked> empty;
    // A non-null marker, never dereferenced, shows that an empty holder writes null instead of
    // leaving the variable alone.
    out = reinterpret_cast<ITestOther*>(1);
    empty.CopyTo(&out);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ComPtrTest, AsAndQueryToAnswerQueryInterfacesStatus)
{
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(QueryTo(object, unknown), S_OK);
    ComPtr<ITestOther> other;
    EXPECT_EQ(unknown.As(other), S_OK);
    EXPECT_EQ(other.Get(), static_cast<ITestOther*>(object));
    EXPECT_EQ(CountOf(object), 3u);

    ComPtr<ITestDual> dual;
    EXPECT_EQ(other.As(dual), E_NOINTERFACE);
    EXPECT_FALSE(dual);

    ComPtr<IUnknown> empty;
    EXPECT_EQ(empty.As(other), E_POINTER);
    EXPECT_FALSE(other);  // the old reference is gone
    EXPECT_EQ(QueryTo(static_cast<IUnknown*>(nullptr), other), E_POINTER);
    // Only the fixture and unknown still hold the object; the failed As took other's reference
    // away.
    EXPECT_EQ(CountOf(object), 2u);
}

// A Release that re-enters the owner (through the destructor of the object
// it releases) finds it empty, not holding the pointer being released.
class Reentrant final : public Implements<Reentrant, CreatorOwns, ITestOther> {
public:
    Reentrant(const ComPtr<Reentrant>& owner, bool& ownerWasEmpty) noexcept
        : m_owner(owner), m_ownerWasEmpty(ownerWasEmpty)
    {}
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }

private:
    friend Implements;
    ~Reentrant() { m_ownerWasEmpty = !m_owner; }

    const ComPtr<Reentrant>& m_owner;
    bool& m_ownerWasEmpty;
};

TEST(ComPtrReentrancy, TheOwnerIsEmptyBeforeRelease)
{
    // Starts as false so that the test also fails if the destructor never runs.
    bool ownerWasEmpty = false;
    ComPtr<Reentrant> holder;
    holder = ComPtr<Reentrant>::Attach(new Reentrant(holder, ownerWasEmpty));
    holder.Reset();
    EXPECT_TRUE(ownerWasEmpty);
}

}  // namespace
}  // namespace comkit::test
