// The key tree itself, at depths no file or call may reach: it is taken
// apart and written without recursion, so no depth overflows the stack.
#include "registry/registry_text_format.h"
#include "registry/registry_tree.h"

#include <standin/registry_api.h>

#include <gtest/gtest.h>

#include <string>

using namespace standin::registry;

namespace {

constexpr int kDeeperThanAnyStack = 1000000;

// A chain of keys all named alike (so that keys moved up while the tree is
// taken apart meet keys of their own name), with a side branch on the way.
void GrowChain(RegistryKey& root, int depth)
{
    RegistryKey* key = &root;
    bool created = false;
    for (int level = 0; level < depth; ++level) {
        if (level % 1000 == 0) key->ChildFor("side", created).ChildFor("k", created);
        key = &key->ChildFor("k", created);
    }
    key->SetValue("", REG_SZ, {'d', 0});
}

TEST(RegistryTreeDepth, AMillionLevelsAreTakenApartWithoutRecursion)
{
    {
        RegistryKey root;
        GrowChain(root, kDeeperThanAnyStack);
    }
    RegistryKey replaced;
    GrowChain(replaced, kDeeperThanAnyStack);
    replaced = RegistryKey();
    EXPECT_FALSE(replaced.HasChildren());
}

TEST(RegistryTreeDepth, TheTextOfADeepTreeIsWrittenWithoutRecursionAndReadsBack)
{
    // Every section names its whole path, so the text grows with the square
    // of the depth: a few thousand levels show the walk.
    constexpr int kDepth = 3000;
    RegistryKey root;
    GrowChain(root, kDepth);
    const std::string text = FormatRegistryText(root);
    EXPECT_NE(text.find("[k\\k\\k]\n"), std::string::npos);
    EXPECT_NE(text.find("[side\\k]\n"), std::string::npos);
    // Past the platform's depth the file is not taken.
    RegistryKey again;
    size_t errorLine = 0;
    EXPECT_FALSE(ParseRegistryText(text, again, errorLine));
    EXPECT_GT(errorLine, 0u);
}

}  // namespace
