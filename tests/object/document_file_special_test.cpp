// Names that are not regular files: device nodes, FIFOs and endless
// devices. SaveToFile and LoadFromFile answer a failure at once, never
// block, and leave the node as it was; a load reads no more than the file
// held when it was opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <string>

#include "document_file_fixture.h"
#include "support/step_hook.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

// The component's status for a name that holds no file to read.
constexpr HRESULT kNotAFile = INET_E_RESOURCE_NOT_FOUND;

// The null device's numbers, on a private node.
constexpr unsigned kNullMajor = 1;
constexpr unsigned kNullMinor = 3;

// Holds a descriptor for the test's lifetime.
class OpenEnd {
public:
    OpenEnd() = default;
    OpenEnd(const std::string& path, int flags) : m_fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC)) {}
    OpenEnd(const OpenEnd&) = delete;
    OpenEnd& operator=(const OpenEnd&) = delete;
    OpenEnd& operator=(OpenEnd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~OpenEnd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

// A special file made in the folder, with whatever end of it a peer holds
// open while the call runs; "" when the machine cannot make it here.
struct SpecialFile {
    const char* name;
    std::function<std::string(const std::string& path, OpenEnd& peer)> make;
};

void PrintTo(const SpecialFile& c, std::ostream* out) { *out << c.name; }

std::string MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0 ? "" : "mkfifo failed"; }

std::string MakeNullNode(const std::string& path)
{
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(kNullMajor, kNullMinor)) != 0)
        return "cannot make a device node here (needs root)";
    return "";
}

const SpecialFile kSpecialFiles[] = {
    {"FifoWithoutPeer", [](const std::string& path, OpenEnd&) { return MakeFifo(path); }},
    {"FifoWithAReader",
     [](const std::string& path, OpenEnd& peer) {
         std::string why = MakeFifo(path);
         if (why.empty()) peer = OpenEnd(path, O_RDONLY);
         return why;
     }},
    {"FifoWithAWriter",
     [](const std::string& path, OpenEnd& peer) {
         std::string why = MakeFifo(path);
         if (!why.empty()) return why;
         OpenEnd reader(path, O_RDONLY);  // a writer's open needs a reader first
         peer = OpenEnd(path, O_WRONLY);
         return std::string();
     }},
    {"CharacterDevice", [](const std::string& path, OpenEnd&) { return MakeNullNode(path); }},
};

class SpecialFileTest : public ::testing::TestWithParam<SpecialFile> {};

TEST_P(SpecialFileTest, SaveToFileRefusesItAtOnceAndLeavesTheNode)
{
    TempFolder folder;
    const std::string path = folder.File("special");
    OpenEnd peer;
    std::string cannot = GetParam().make(path, peer);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    const struct stat before = StatOf(path);
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);

    EXPECT_EQ(SaveTo(object.Get(), path), E_UNEXPECTED);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"special"});
    if (S_ISFIFO(after.st_mode) && peer.Get() >= 0) {
        char byte;
        EXPECT_LE(::read(peer.Get(), &byte, 1), 0) << "the document was written into the FIFO";
    }
}

TEST_P(SpecialFileTest, LoadFromFileRefusesItAtOnceAndKeepsTheDocument)
{
    TempFolder folder;
    const std::string path = folder.File("special");
    OpenEnd peer;
    std::string cannot = GetParam().make(path, peer);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);
    const std::string before = XmlOf(object.Get());

    EXPECT_EQ(LoadFrom(object.Get(), path), kNotAFile);
    EXPECT_EQ(XmlOf(object.Get()), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileTest, ::testing::ValuesIn(kSpecialFiles),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Endless devices that every machine has: read, they never end.
TEST(LoadFromFile, RefusesEndlessDevicesAtOnce)
{
    ComPtr<IQivXml2> object = MakeLoadedObject();
    ASSERT_TRUE(object);
    const std::string before = XmlOf(object.Get());
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        EXPECT_EQ(LoadFrom(object.Get(), device), kNotAFile) << device;
        EXPECT_EQ(XmlOf(object.Get()), before) << device;
    }
}

// What a writer appends after the file was opened is not read: the load
// sees the document the file held, not the junk that followed.
TEST(LoadFromFile, ReadsNoMoreThanTheFileHeldWhenItWasOpened)
{
    TempFolder folder;
    const std::string path = folder.File("growing.xml");
    const std::string document = "<DOCUMENT><A>1</A></DOCUMENT>";
    WriteWholeFile(path, document);
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ComPtr<IQivXml2> expected = MakeLoadedObject(document);
    ASSERT_TRUE(expected);

    constexpr size_t kGrowth = 1 << 20;
    {
        StepHook writer(STANDIN_STEP_XML_FILE_READ, [&](const std::string&) {
            int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const std::string junk(kGrowth, 'x');
            ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
            ::close(fd);
        });
        EXPECT_EQ(LoadFrom(object.Get(), path), S_OK);
        EXPECT_EQ(writer.Reached(), 1);
    }
    EXPECT_EQ(XmlOf(object.Get()), XmlOf(expected.Get()));
    EXPECT_EQ(ReadWholeFile(path).size(), document.size() + kGrowth);
}

}  // namespace
}  // namespace qiv::test
