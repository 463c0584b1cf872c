// Two processes saving to one file at once: every save of both succeeds,
// and the file holds one of their documents whole.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "document_file_fixture.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

// Forks a child so that two processes save different documents to one path at the same time. After
// each of its saves the parent reads the file, which must hold one of the two documents whole. The
// child reports through its exit status, since test failures recorded in its memory would not
// reach the parent.
constexpr int kSavesPerProcess = 300;
constexpr int kChildFailedSaves = 3;

TEST(SaveToFileConcurrency, TwoProcessesSavingOneFileBothAlwaysSucceed)
{
    TempFolder folder;
    const std::string file = folder.File("shared.xml");
    ComPtr<IQivXml2> parentObject = MakeLoadedObject("<DOCUMENT><By>parent</By></DOCUMENT>");
    ComPtr<IQivXml2> childObject = MakeLoadedObject("<DOCUMENT><By>child</By></DOCUMENT>");
    ASSERT_TRUE(parentObject && childObject);
    const std::string parentText = XmlOf(parentObject.Get());
    const std::string childText = XmlOf(childObject.Get());

    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failed = 0;
        // _exit runs no destructors or exit handlers, so the child's copy of the folder object
        // does not clean up under the parent.
        for (int save = 0; save < kSavesPerProcess; ++save) failed += SaveTo(childObject.Get(), file) != S_OK;
        ::_exit(failed == 0 ? 0 : kChildFailedSaves);
    }
    int failed = 0;
    for (int save = 0; save < kSavesPerProcess; ++save) {
        failed += SaveTo(parentObject.Get(), file) != S_OK;
        std::string seen = ReadWholeFile(file);
        EXPECT_TRUE(seen == parentText || seen == childText) << "a torn file: " << seen;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's saves failed";
    std::string last = ReadWholeFile(file);
    EXPECT_TRUE(last == parentText || last == childText);
    // No temporary file may remain beside the target.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"shared.xml"});
}

}  // namespace
}  // namespace qiv::test
