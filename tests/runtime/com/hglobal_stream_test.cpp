/*
 * Exercises the memory streams that CreateStreamOnHGlobal makes: growth, seeking, clones, copies,
 * block ownership and failure answers. The tests write through IStream, then check the outcome by
 * reading back with ReadAll or by looking at the memory block itself through GetHGlobalFromStream
 * and GlobalSize. StreamHolder releases what it still holds when a test ends, also when an ASSERT
 * leaves early. Two tests compare live-object counts before and after, so the baseline must be
 * taken before anything is created. Armed allocation faults must be disarmed before further work
 * is expected to succeed.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <standin/diagnostics.h>

#include <cstring>
#include <string>

#include "platform/implements.h"
#include "support/unimplemented_stream.h"
#include "support/live_objects.h"

namespace {

// Owns a stream for one test.
struct StreamHolder {
    // Filled directly as an out parameter. A test that releases the stream early must set this
    // back to null, or the destructor releases it a second time.
    IStream* stream = nullptr;
    ~StreamHolder()
    {
        if (stream) stream->Release();
    }
};

// Signed, since seeks from the current position or the end may go backwards.
LARGE_INTEGER Offset(LONGLONG value)
{
    LARGE_INTEGER offset;
    offset.QuadPart = value;
    return offset;
}

ULARGE_INTEGER Size(ULONGLONG value)
{
    ULARGE_INTEGER size;
    size.QuadPart = value;
    return size;
}

// Rewinds first and leaves the position after the last byte read, so a test that goes on using the
// stream must seek again. It returns at most 256 bytes. The checks are EXPECT because ASSERT can't
// be used in a function that returns a value.
std::string ReadAll(IStream* stream)
{
    EXPECT_EQ(stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr), S_OK);
    std::string text(256, '\0');
    ULONG read = 0;
    EXPECT_EQ(stream->Read(text.data(), static_cast<ULONG>(text.size()), &read), S_OK);
    text.resize(read);
    return text;
}

TEST(HGlobalStream, WritesGrowTheBlockToExactlyTheStreamSize)
{
    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(s.stream->Write("hello ", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    ASSERT_EQ(s.stream->Write("world", 5, nullptr), S_OK);

    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s.stream, &block), S_OK);
    // 6 + 5 bytes: the block reports the stream's size, with no spare room for growth showing.
    EXPECT_EQ(GlobalSize(block), 11u);
    auto* data = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::string(data, 11), "hello world");
    GlobalUnlock(block);

    STATSTG stat;
    ASSERT_EQ(s.stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize.QuadPart, 11u);
    EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST(HGlobalStream, ManySmallWritesKeepTheSizeExact)
{
    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(s.stream->Write("ab", 2, nullptr), S_OK);
    HGLOBAL block;
    GetHGlobalFromStream(s.stream, &block);
    // 1000 writes of 2 bytes. However the block grows in between, its reported size must not be
    // rounded up.
    EXPECT_EQ(GlobalSize(block), 2000u);
}

TEST(HGlobalStream, SeekReadAndWritePastTheEnd)
{
    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    s.stream->Write("0123456789", 10, nullptr);

    ULARGE_INTEGER position;
    // 10 - 3 = 7, which leaves "789" for a read that asks for 8 bytes.
    ASSERT_EQ(s.stream->Seek(Offset(-3), STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 7u);
    char buffer[8] = {};
    ULONG read = 0;
    ASSERT_EQ(s.stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 3u);  // a short read is not an error
    EXPECT_EQ(std::string(buffer, 3), "789");
    ASSERT_EQ(s.stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);

    // The reads stopped at the end, so 10 - 8 = 2. The next two seeks would land at -3 and 10 - 11
    // = -1 and are refused, as is 7, which is no seek origin.
    ASSERT_EQ(s.stream->Seek(Offset(-8), STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 2u);
    EXPECT_EQ(s.stream->Seek(Offset(-3), STREAM_SEEK_SET, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.stream->Seek(Offset(-11), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.stream->Seek(Offset(0), 7, nullptr), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(s.stream->Seek(Offset(0), STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 2u);  // failed seeks did not move

    // Writing past the end fills the gap with zeros.
    ASSERT_EQ(s.stream->Seek(Offset(12), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s.stream->Write("!", 1, nullptr), S_OK);
    // 10 digits, 2 zeros for positions 10 and 11, then the mark: 13 bytes. The length is given
    // explicitly because the text would otherwise end at the first zero.
    EXPECT_EQ(ReadAll(s.stream), std::string("0123456789\0\0!", 13));
}

TEST(HGlobalStream, SetSizeCommitAndUnsupportedCalls)
{
    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    s.stream->Write("abcdef", 6, nullptr);
    ASSERT_EQ(s.stream->SetSize(Size(3)), S_OK);
    EXPECT_EQ(ReadAll(s.stream), "abc");
    // Growing again must show zeros and not the old "de" that the shrink to 3 cut off.
    ASSERT_EQ(s.stream->SetSize(Size(5)), S_OK);
    EXPECT_EQ(ReadAll(s.stream), std::string("abc\0\0", 5));
    EXPECT_EQ(s.stream->Commit(0), S_OK);
    EXPECT_EQ(s.stream->Revert(), S_OK);
    EXPECT_EQ(s.stream->LockRegion(Size(0), Size(1), 0), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.stream->UnlockRegion(Size(0), Size(1), 0), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s.stream->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s.stream->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s.stream->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
}

TEST(HGlobalStream, InterfacesAndReferenceCounts)
{
    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    ISequentialStream* sequential = nullptr;
    ASSERT_EQ(s.stream->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(s.stream->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(s.stream));
    // A junk value that is never dereferenced; the failed query has to replace it with null.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(s.stream->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), E_NOINTERFACE);
    EXPECT_EQ(dispatch, nullptr);
    // One reference from creation and one from each successful query make 3, so AddRef gives 4.
    // The two releases at the end leave the last one to the holder.
    EXPECT_EQ(s.stream->AddRef(), 4u);
    EXPECT_EQ(s.stream->Release(), 3u);
    sequential->Release();
    unknown->Release();
}

TEST(HGlobalStream, CloneSharesTheBlockButNotThePosition)
{
    StreamHolder s, clone;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    s.stream->Write("shared", 6, nullptr);
    ASSERT_EQ(s.stream->Clone(&clone.stream), S_OK);
    ULARGE_INTEGER position;
    clone.stream->Seek(Offset(0), STREAM_SEEK_CUR, &position);
    // A clone starts at the position its source had, here 6, and moves by itself from then on. Its
    // write lands at the end of the shared block and is visible through the source.
    EXPECT_EQ(position.QuadPart, 6u);
    clone.stream->Write("!", 1, nullptr);
    EXPECT_EQ(ReadAll(s.stream), "shared!");

    // The block lives until the last of them goes.
    s.stream->Release();
    // Keeps the holder from releasing the stream again.
    s.stream = nullptr;
    EXPECT_EQ(ReadAll(clone.stream), "shared!");
}

TEST(HGlobalStream, CopyToAnotherStreamAndToItself)
{
    StreamHolder from, to;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &from.stream), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &to.stream), S_OK);
    from.stream->Write("payload", 7, nullptr);
    from.stream->Seek(Offset(3), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER read, written;
    // Copies from the current position: 7 - 3 = 4 bytes are left of the 100 asked for, and running
    // out early is still a success.
    ASSERT_EQ(from.stream->CopyTo(to.stream, Size(100), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 4u);
    EXPECT_EQ(written.QuadPart, 4u);
    EXPECT_EQ(ReadAll(to.stream), "load");

    from.stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    IStream* same = nullptr;
    ASSERT_EQ(from.stream->Clone(&same), S_OK);
    same->Seek(Offset(0), STREAM_SEEK_END, nullptr);
    // Source and target share one block, which has to grow while it is being copied from. Size(7)
    // limits the copy to the original bytes, giving the payload exactly twice.
    ASSERT_EQ(from.stream->CopyTo(same, Size(7), &read, &written), S_OK);
    same->Release();
    EXPECT_EQ(ReadAll(from.stream), "payloadpayload");
    EXPECT_EQ(from.stream->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST(HGlobalStream, CallerBlockIsKeptOrFreedAsAsked)
{
    // Taken before the block is allocated, so that returning to this number later proves the block
    // was freed.
    LONG blocks = StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "seed", 4);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
    EXPECT_EQ(ReadAll(stream), "seed");  // the stream starts at the block's size
    stream->Release();
    EXPECT_EQ(GlobalSize(block), 4u);  // still there

    // TRUE hands the block to the stream, so the handle must not be used after the release below.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    stream->Release();
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_GLOBAL_MEMORY), blocks);

    // A stream's own block that it does not delete belongs to the caller.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &stream), S_OK);
    stream->Write("x", 1, nullptr);
    // Must be asked before the release, as the stream is the test's only way to the handle.
    ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    stream->Release();
    EXPECT_EQ(GlobalSize(block), 1u);
    GlobalFree(block);
}

TEST(HGlobalStream, RefusesBadArguments)
{
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
    HGLOBAL block;
    EXPECT_EQ(GetHGlobalFromStream(nullptr, &block), E_INVALIDARG);
}

TEST(HGlobalStream, AllocationFaultsGiveOutOfMemory)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    LONG streams = StandinLiveObjects(STANDIN_OBJECT_STREAM);
    IStream* stream = reinterpret_cast<IStream*>(1);
    // Each round fails a later allocation. With n = 2 the stream already exists when its block
    // fails, so it has to be destroyed again, which the count after the loop confirms.
    for (LONG n = 1; n <= 2; ++n) {  // the stream, then its block
        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), E_OUTOFMEMORY);
        EXPECT_EQ(stream, nullptr);
        StandinDisarmAllFaults();
    }
    EXPECT_EQ(StandinLiveObjects(STANDIN_OBJECT_STREAM), streams);

    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    s.stream->Write("kept", 4, nullptr);
    // Armed once with TRUE, the fault has to last through the write, the resize and the clone
    // below.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, TRUE);
    // A start value other than 0 shows that the failed write reported its count.
    ULONG written = 9;
    EXPECT_EQ(s.stream->Write("more", 4, &written), E_OUTOFMEMORY);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(s.stream->SetSize(Size(100)), E_OUTOFMEMORY);
    IStream* clone = nullptr;
    EXPECT_EQ(s.stream->Clone(&clone), E_OUTOFMEMORY);
    StandinDisarmAllFaults();
    EXPECT_EQ(ReadAll(s.stream), "kept");
}

// GetHGlobalFromStream recognises its own streams (a clone among them) and
// no other object; asking leaves every count as it was.
TEST(HGlobalStream, BlockOfAStreamLeavesItsCountAlone)
{
    StreamHolder s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.stream), S_OK);
    StreamHolder clone;
    ASSERT_EQ(s.stream->Clone(&clone.stream), S_OK);
    HGLOBAL first = nullptr;
    HGLOBAL second = nullptr;
    // Repeated so that a reference leaked by each call would add up and push the AddRef results
    // below past 2.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(GetHGlobalFromStream(s.stream, &first), S_OK);
        ASSERT_EQ(GetHGlobalFromStream(clone.stream, &second), S_OK);
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(s.stream->AddRef(), 2u);
    EXPECT_EQ(s.stream->Release(), 1u);
    EXPECT_EQ(clone.stream->AddRef(), 2u);
    EXPECT_EQ(clone.stream->Release(), 1u);

    // Any other stream: not one of these.
    class Foreign final : public qiv::Implements<Foreign, qiv::NotCounted, qiv::test::UnimplementedStream> {
    } foreign;
    HGLOBAL none = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(GetHGlobalFromStream(&foreign, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
