// Many threads saving their own objects to one file at once: every save
// succeeds, the file always holds one whole document, the last writer's,
// and nothing is left beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>

#include "platform/working_string.h"
#include "support/temp_folder.h"
#include "thread_team.h"

namespace qiv::test {
namespace {

constexpr int kSavesPerThread = 40;

std::string DocumentOf(int thread) { return "<DOCUMENT><Saver>" + std::to_string(thread) + "</Saver></DOCUMENT>"; }

TEST(SameFileSaves, EverySaveOfManyThreadsSucceedsAndNoneTearsTheFile)
{
    TempFolder folder;
    const std::string file = folder.File("shared.xml");
    std::atomic<int> failedSaves{0};
    std::atomic<int> tornReads{0};
    std::set<std::string> whole;
    std::vector<ComPtr<IQivXml2>> objects;
    for (int thread = 0; thread < kTeamSize; ++thread) {
        objects.push_back(CreateThroughFactory());
        ASSERT_TRUE(objects.back());
        Bstr xml = ToBstr(DocumentOf(thread));
        ASSERT_EQ(objects.back()->LoadXml(xml.Get()), S_OK);
        Bstr saved;
        ASSERT_EQ(objects.back()->GetXml(saved.Put()), S_OK);
        // The set keeps the text as GetXml gives it, not the DocumentOf input, because that is
        // what a complete save is compared with.
        whole.insert(ToWorkingString(saved.Get()));
    }

    RunTeam(kTeamSize, [&](int thread) {
        Bstr name = ToBstr(file);
        for (int save = 0; save < kSavesPerThread; ++save) {
            // Each thread indexes its own object, and the set is no longer changed once the team
            // runs, so neither needs a lock.
            HRESULT hr = objects[static_cast<size_t>(thread)]->SaveToFile(name.Get());
            if (hr != S_OK) failedSaves.fetch_add(1);
            std::string seen = ReadWholeFile(file);
            // With 16 threads the file may hold another thread's document by now, so a match with
            // one of the 16 texts will do. A partial mix matches none, and neither does the empty
            // string ReadWholeFile gives for a file it cannot open.
            if (!whole.count(seen)) tornReads.fetch_add(1);
        }
    });
    EXPECT_EQ(failedSaves.load(), 0);
    EXPECT_EQ(tornReads.load(), 0);
    EXPECT_TRUE(whole.count(ReadWholeFile(file)));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    // The one entry is shared.xml itself; a leftover temporary would make it two.
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace qiv::test
