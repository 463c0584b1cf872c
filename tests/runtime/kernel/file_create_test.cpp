// CreateFileA: every creation disposition on a missing and an existing file.
#include "file_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace qiv::test;

namespace {

// lastError is checked for successful opens too, since some of them report that the file was
// already there.
struct DispositionCase {
    const char* label;
    DWORD disposition;
    bool fileExists;
    bool opens;
    DWORD lastError;
    const char* contentAfter;  // null: no file
};

const char kOldContent[] = "old content";

// gtest builds a new fixture for each case, so file.txt is missing at the start unless the test
// writes it.
class CreationDisposition : public ::testing::TestWithParam<DispositionCase> {
protected:
    TempFolder m_folder;
};

TEST_P(CreationDisposition, OpensCreatesOrTruncatesAsThePlatformDoes)
{
    const DispositionCase& test = GetParam();
    std::string path = m_folder.File("file.txt");
    if (test.fileExists) WriteWholeFile(path, kOldContent);

    // A leftover error is planted so that a successful open has to set ERROR_SUCCESS itself.
    SetLastError(ERROR_INVALID_PARAMETER);
    OwnedFile file(OpenFile(path, GENERIC_READ | GENERIC_WRITE, test.disposition));
    EXPECT_EQ(file.Valid(), test.opens);
    EXPECT_EQ(GetLastError(), test.lastError);
    // An empty string means the file must exist with no content, whereas null means that there
    // must be no file.
    if (test.contentAfter) {
        EXPECT_EQ(ReadWholeFile(path), test.contentAfter);
    } else {
        EXPECT_FALSE(PathExists(path));
    }
}

// An existing file makes CREATE_NEW fail with ERROR_FILE_EXISTS. CREATE_ALWAYS and OPEN_ALWAYS
// succeed on it yet set ERROR_ALREADY_EXISTS, and just the first of these two empties the file.
// The last case uses a value outside the defined dispositions.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationDisposition,
    ::testing::Values(
        DispositionCase{"CreateNewMissing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        DispositionCase{"CreateNewExisting", CREATE_NEW, true, false, ERROR_FILE_EXISTS, kOldContent},
        DispositionCase{"CreateAlwaysMissing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        DispositionCase{"CreateAlwaysExisting", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        DispositionCase{"OpenExistingMissing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        DispositionCase{"OpenExistingExisting", OPEN_EXISTING, true, true, ERROR_SUCCESS, kOldContent},
        DispositionCase{"OpenAlwaysMissing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        DispositionCase{"OpenAlwaysExisting", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, kOldContent},
        DispositionCase{"TruncateExistingMissing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        DispositionCase{"TruncateExistingExisting", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        DispositionCase{"UnknownDisposition", 9, false, false, ERROR_INVALID_PARAMETER, nullptr}),
    [](const ::testing::TestParamInfo<DispositionCase>& caseInfo) { return std::string(caseInfo.param.label); });

TEST(CreateFile, NamesThatAreNotFilesAreRefusedWithThePlatformsErrors)
{
    TempFolder folder;
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, even when the file is to be created;
    // that differs from a missing file in an existing folder. The folder's own path is refused
    // with ERROR_ACCESS_DENIED whatever the disposition.
    struct NameCase {
        std::string path;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {folder.File("missing/file.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {folder.File("missing/file.txt"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {folder.Path(), OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {folder.Path(), CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const NameCase& test : cases) {
        OwnedFile file(OpenFile(test.path, GENERIC_READ | GENERIC_WRITE, test.disposition));
        EXPECT_FALSE(file.Valid()) << test.path;
        EXPECT_EQ(GetLastError(), test.error) << test.path;
    }
    // The file does not exist either, so the expected error also shows that the access is checked
    // before the file is looked for. The handle needs no owner because nothing is opened.
    EXPECT_EQ(OpenFile(folder.File("x"), GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));  // truncating needs write access
}

}  // namespace
