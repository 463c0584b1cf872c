// Many threads at once, each creating, using and releasing objects of its
// own: nothing of one object is shared with another, so every thread reads
// back exactly what it wrote, and when all are gone the module may unload.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/variant.h"
#include "platform/working_string.h"
#include "thread_team.h"

namespace qiv::test {
namespace {

constexpr int kObjectsPerThread = 12;
constexpr LONG kItems = 8;

// One object's life: values, an encoded string, an array, the text of the
// document and an element; answers the number of checks that failed.
int UseOneObject(int thread, int round)
{
    ComPtr<IQivXml2> object = CreateThroughFactory();
    if (!object) return 1;
    int failures = 0;
    const LONG mine = thread * 1000 + round;

    Bstr path = ToBstr("Thread.Value");
    LONG number = 0;
    failures += object->SetLong(path.Get(), mine) != S_OK;
    failures += object->GetLong(path.Get(), &number) != S_OK || number != mine;

    Bstr stringPath = ToBstr("Thread.Text");
    const std::string text = "t\t" + std::to_string(mine);
    Bstr value = ToBstr(text);
    Bstr back;
    failures += object->SetString(stringPath.Get(), value.Get()) != S_OK;
    failures += FAILED(object->GetString(stringPath.Get(), back.Put())) || ToWorkingString(back.Get()) != text;

    Bstr array = ToBstr("Items");
    failures += FAILED(object->SetCount(array.Get(), kItems));
    Variant items;
    failures += object->GetLongArray(array.Get(), 0, kItems, items.Put()) == S_OK;  // items hold no numbers yet
    LONG count = 0;
    failures += object->GetCount(array.Get(), &count) != S_OK || count != kItems;

    Bstr xml;
    failures +=
        object->GetXml(xml.Put()) != S_OK || ToWorkingString(xml.Get()).find(std::to_string(mine)) == std::string::npos;

    ComPtr<IDispatch> element;
    Bstr name = ToBstr("Added");
    failures += object->AddElement(nullptr, name.Get(), value.Get(), element.Put()) != S_OK;
    Bstr elementText;
    failures += object->GetElementText(element.Get(), elementText.Put()) != S_OK;
    return failures;
}

TEST(OwnObjects, ManyThreadsCreateUseAndReleaseTheirOwn)
{
    const LONG locksBefore = g_lockCount;
    std::atomic<int> failures{0};
    RunTeam(kTeamSize, [&](int thread) {
        for (int round = 0; round < kObjectsPerThread; ++round) failures += UseOneObject(thread, round);
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g_lockCount, locksBefore);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(OwnObjects, ManyThreadsGetClassObjectsAndLockTheServer)
{
    std::atomic<int> failures{0};
    RunTeam(kTeamSize, [&](int) {
        for (int round = 0; round < kObjectsPerThread; ++round) {
            ComPtr<IClassFactory> factory;
            if (FAILED(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()))) {
                ++failures;
                continue;
            }
            failures += factory->LockServer(TRUE) != S_OK;
            ComPtr<IQivXml2> object;
            failures += factory->CreateInstance(nullptr, IidOf<IQivXml2>(), object.PutVoid()) != S_OK;
            object.Reset();
            failures += factory->LockServer(FALSE) != S_OK;
        }
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g_lockCount, 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace qiv::test
