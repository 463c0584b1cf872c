// A module's own path in UTF-16, and the type-library file beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "platform/module_files.h"

namespace qiv::test {
namespace {

// Copies the units one for one, so a case's text reaches the call unchanged.
WidePath W(const std::u16string& text) { return WidePath(text.begin(), text.end()); }

TEST(ModuleFiles, TheTypeLibraryBesideAModuleReplacesTheFileNamesExtension)
{
    // What goes is the last dot after the last separator, with all that follows it: "QivXml.x.so"
    // loses just ".so". Where the file name has no dot, ".tlb" is appended. Both kinds of slash
    // count as separators.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\Program Files\\Q\\QivXml.dll", u"C:\\Program Files\\Q\\QivXml.tlb"},
        {u"C:\\\u0422\u0435\u0441\u0442\\QivXml.dll", u"C:\\\u0422\u0435\u0441\u0442\\QivXml.tlb"},
        {u"/opt/q/QivXml.so", u"/opt/q/QivXml.tlb"},
        {u"/opt/q/QivXml.x.so", u"/opt/q/QivXml.x.tlb"},
        // A dot in a folder's name is not the file's extension.
        {u"/opt/q.d/relocated_test", u"/opt/q.d/relocated_test.tlb"},
        {u"C:\\q.d\\NoExtension", u"C:\\q.d\\NoExtension.tlb"},
        {u"QivXml.dll", u"QivXml.tlb"},
    };
    // The message cuts each unit to a char, so the Cyrillic case prints garbled on failure; the
    // comparison itself uses the full units.
    for (const auto& [module, typeLibrary] : cases)
        EXPECT_EQ(TypeLibraryPathBeside(W(module)), W(typeLibrary)) << std::string(module.begin(), module.end());
}

TEST(ModuleFiles, ThisModulesPathIsHadInFullOrNotAtAll)
{
    char executable[PATH_MAX] = {};
    // readlink returns a length and writes no terminator, so the path is built from that length.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(length, 0);
    const WidePath expected(executable, executable + length);  // the build folder's path is ASCII

    HMODULE module = ThisModule();
    ASSERT_NE(module, nullptr);
    WidePath path;
    ASSERT_TRUE(ModuleFilePath(module, kLongestPath, path));
    EXPECT_EQ(path, expected);
    // The limit counts the path's units without a terminator: the exact size is enough, and one
    // less fails below.
    ASSERT_TRUE(ModuleFilePath(module, expected.size(), path));
    EXPECT_EQ(path, expected);

    WidePath untouched(u"untouched", u"untouched" + 9);
    path = untouched;
    // A path that does not fit is refused, not cut short, and the caller's value stays as it was.
    EXPECT_FALSE(ModuleFilePath(module, expected.size() - 1, path));
    EXPECT_EQ(path, untouched);
    EXPECT_FALSE(ModuleFilePath(nullptr, kLongestPath, path));
}

}  // namespace
}  // namespace qiv::test
