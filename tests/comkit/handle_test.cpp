/*
 * Checks that owners of system resources release what they hold once, and at the right moment. The
 * generic Handle is tested with traits that close nothing real but record each closed number in
 * static lists, which the fixture empties before each test. The concrete owners for strings,
 * arrays, variants, global memory, registry keys and files are tested with real calls. Most of
 * those tests compare a count of live objects before, inside and after a scope; the others ask the
 * system whether the resource is still locked or open.
 */
#include <gtest/gtest.h>

#include <comkit/bstr.h>
#include <comkit/handle.h>
#include <comkit/kernel_handles.h>
#include <comkit/safe_array.h>
#include <comkit/variant.h>
#include <standin/diagnostics.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "support/temporary_registry.h"
#include "support/live_objects.h"

namespace comkit::test {
namespace {

// Handles are small numbers; closing one records it, and the owner that
// closes it is asked whether it still holds it.
struct RecordingTraits {
    using Type = int;
    // Zero stands for no handle, so the tests use numbers from 1 up and an empty owner adds
    // nothing to the record.
    static constexpr Type Invalid() noexcept { return 0; }
    static bool IsValid(Type value) noexcept { return value != 0; }
    // Runs in the middle of the owner's Reset, Put, assignment or destructor. When a test has set
    // Watched, it also notes whether that owner still answers the value being closed; otherwise
    // only the value is recorded.
    static void Close(Type value) noexcept
    {
        Closed().push_back(value);
        if (Watched()) OwnerHeldItWhileClosing().push_back(Watched()->Get() == value);
    }

    static std::vector<int>& Closed()
    {
        static std::vector<int> closed;
        return closed;
    }
    static std::vector<bool>& OwnerHeldItWhileClosing()
    {
        static std::vector<bool> held;
        return held;
    }
    // Returned by reference so that a test can assign the pointer; null means that no owner is
    // watched.
    static Handle<RecordingTraits>*& Watched()
    {
        static Handle<RecordingTraits>* watched = nullptr;
        return watched;
    }
};
using Recorded = Handle<RecordingTraits>;

struct HandleTest : ::testing::Test {
    // The recordings are static and outlive a test, while the fixture is built anew for each one.
    // Resetting Watched matters most: it may still point to a local owner of an earlier test,
    // which Close would then read after its end.
    HandleTest()
    {
        RecordingTraits::Closed().clear();
        RecordingTraits::OwnerHeldItWhileClosing().clear();
        RecordingTraits::Watched() = nullptr;
    }
    static const std::vector<int>& Closed() { return RecordingTraits::Closed(); }
};

TEST_F(HandleTest, EveryValueIsClosedOnceOnEveryPath)
{
    {
        Recorded empty;
        EXPECT_FALSE(empty);
        Recorded owner(1);
        EXPECT_TRUE(owner);
        owner.Reset(2);  // closes 1, keeps 2
        EXPECT_EQ(Closed(), std::vector<int>{1});
        *owner.Put() = 3;  // Put closed 2 first
        EXPECT_EQ(Closed(), (std::vector<int>{1, 2}));
        Recorded moved(std::move(owner));
        EXPECT_FALSE(owner);
        Recorded target(4);
        target = std::move(moved);  // closes 4, takes 3
        EXPECT_EQ(Closed(), (std::vector<int>{1, 2, 4}));
        // The owner must survive being its own source: 3 is neither closed nor dropped here, and
        // is recorded once, when the scope ends.
        target = std::move(target);
        EXPECT_EQ(target.Get(), 3);
    }
    // Of the five owners only target still held a value, so the scope's end adds just the 3.
    EXPECT_EQ(Closed(), (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(HandleTest, DetachSurrendersAndAttachAdopts)
{
    Recorded owner = Recorded::Attach(5);
    EXPECT_EQ(owner.Detach(), 5);
    EXPECT_FALSE(owner);
    // The owner gave up 5 in Detach, so this Reset has nothing to close.
    owner.Reset();
    Recorded other(6);
    owner.Swap(other);
    EXPECT_EQ(owner.Get(), 6);
    EXPECT_FALSE(other);
    // Neither Detach nor Swap closes anything; 6 is still held by owner at this point.
    EXPECT_TRUE(Closed().empty());
}

TEST_F(HandleTest, TheOwnerNoLongerHoldsAValueItCloses)
{
    Recorded owner(7);
    RecordingTraits::Watched() = &owner;
    owner.Reset(8);
    *owner.Put() = 9;
    owner.Reset();
    EXPECT_EQ(Closed(), (std::vector<int>{7, 8, 9}));
    // One entry for each close, in the order Reset, Put, Reset. The destructor adds none, since
    // the last Reset left the owner empty.
    EXPECT_EQ(RecordingTraits::OwnerHeldItWhileClosing(), (std::vector<bool>{false, false, false}));
}

TEST(Owners, StringsAndArraysAreFreed)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // Only differences from these starting counts are compared, so strings and arrays that were
    // alive before the test do not matter.
    const LONG strings = StandinLiveObjects(STANDIN_OBJECT_BSTR);
    const LONG arrays = StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY);
    {
        Bstr text = Bstr::CopyNoThrow(u"abc", 3);
        EXPECT_EQ(text.Length(), 3u);
        EXPECT_FALSE(text.IsNull());
        Bstr second = Bstr::Attach(SysAllocString(u"de"));
        *second.Put() = SysAllocString(u"f");
        SafeArray array(SafeArrayCreateVector(VT_BSTR, 0, 2));
        ASSERT_TRUE(array);
        LONG index = 0;
        ASSERT_EQ(SafeArrayPutElement(array.Get(), &index, text.Get()), S_OK);  // a copy of its own
        // The three are text, the "f" in second and the array's copy of text; "de" was freed when
        // Put emptied second.
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings + 3);
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY), arrays + 1);
    }
    // Destroying the array also frees the string copy stored in it, so all three are gone.
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_SAFEARRAY), arrays);
    EXPECT_TRUE(Bstr().IsNull());
}

TEST(Owners, VariantsClearTheirValue)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const LONG strings = StandinLiveObjects(STANDIN_OBJECT_BSTR);
    {
        Variant empty;
        EXPECT_EQ(empty.Type(), VT_EMPTY);
        EXPECT_FALSE(empty);
        Variant text = Variant::FromBstr(SysAllocString(u"held"));
        EXPECT_EQ(text.Type(), VT_BSTR);
        Variant number = Variant::FromLong(42);
        EXPECT_EQ(number->lVal, 42);
        VARIANT* slot = text.Put();  // cleared first
        EXPECT_EQ(slot->vt, VT_EMPTY);
        // Put freed "held" before handing out the slot, which brings the count back to its start.
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings);
        slot->vt = VT_BSTR;
        slot->bstrVal = SysAllocString(u"again");
        Variant moved(std::move(text));
        EXPECT_EQ(text.Type(), VT_EMPTY);
        // A plain VARIANT has no destructor, so from here the string would leak if readopted did
        // not take it over.
        VARIANT out = moved.Detach();
        EXPECT_EQ(moved.Type(), VT_EMPTY);
        EXPECT_EQ(out.vt, VT_BSTR);
        Variant readopted(out);
        // One string passed through text, moved, out and readopted; a copy on the way would have
        // made this two.
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings + 1);
    }
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_BSTR), strings);
}

TEST(Owners, GlobalMemoryAndRegistryKeysAreFreed)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    qiv::test::TemporaryRegistry registry;
    // Read after the temporary registry is set up, so anything it keeps open is part of the
    // starting counts.
    const LONG blocks = StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY);
    const LONG keys = StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY);
    {
        GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, 16));
        ASSERT_TRUE(block);
        RegistryKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "OwnerTest", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, key.Put(), nullptr),
                  ERROR_SUCCESS);
        EXPECT_TRUE(key);
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY), blocks + 1);
        EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY), keys + 1);
    }
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY), blocks);
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_REGISTRY_KEY), keys);
}

// GlobalUnlock answers TRUE while another lock still holds the block.
bool LockedElsewhere(HGLOBAL block)
{
    // Takes a lock of its own and drops it again, leaving the lock count as it was. With no other
    // lock the count goes 0, 1, 0 and GlobalUnlock answers FALSE; with one it goes 1, 2, 1 and the
    // answer is TRUE.
    if (!GlobalLock(block)) return false;
    return GlobalUnlock(block) != FALSE;
}

TEST(Owners, AGlobalBlockIsLockedWhileItsBytesAreHeld)
{
    GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(block);
    EXPECT_FALSE(LockedElsewhere(block.Get()));
    {
        const LockedGlobalBytes outer(block.Get());
        ASSERT_NE(outer.Bytes(), nullptr);
        // Five bytes are the four letters and the terminating zero, which the string comparison
        // further down relies on.
        std::memcpy(outer.Bytes(), "held", 5);
        {
            const LockedGlobalBytes inner(block.Get());
            EXPECT_EQ(inner.Bytes(), outer.Bytes());
        }
        // The inner object has undone only its own lock; the outer one still holds the block.
        EXPECT_TRUE(LockedElsewhere(block.Get()));
    }
    EXPECT_FALSE(LockedElsewhere(block.Get()));
    {
        const LockedGlobalBytes again(block.Get());
        EXPECT_STREQ(again.Bytes(), "held");
    }
    // A block that cannot be locked gives no bytes, and no unlock.
    const LockedGlobalBytes none(nullptr);
    EXPECT_EQ(none.Bytes(), nullptr);
}

TEST(Owners, FilesAreClosed)
{
    qiv::test::TempFolder folder;
    const std::string path = folder.File("owned.txt");
    HANDLE raw;
    {
        FileHandle file(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        raw = file.Get();
    }
    // Asked before anything else is opened, because a new handle could be given the same value.
    EXPECT_FALSE(CloseHandle(raw));  // closed already
    // A failed open gives an owner with nothing to close.
    FileHandle failed(CreateFileA(folder.File("missing/owned.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(failed);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, while other calls use null; the owner
    // treats both as empty.
    EXPECT_FALSE(FileHandle(nullptr));

    int descriptor;
    {
        FileDescriptor owned(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(owned);
        descriptor = owned.Get();
    }
    // Cleared first, so that EBADF below must come from fcntl and not from an earlier call.
    errno = 0;
    // F_GETFD only reads the descriptor's flags, so it tests whether the number is open without
    // changing anything.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(FileDescriptor());
}

}  // namespace
}  // namespace comkit::test
