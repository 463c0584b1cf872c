// A random run of operations on one object, checked against a model of the
// document after every step: scalar values of every type at paths spelled
// in any letter case, arrays made, resized and filled in runs, reads of
// missing values, resets, and the whole document taken through its text and
// a file and back. By default a short run from a fixed seed, the same in
// every test run; the soak stage (tools/tests.d/25-faults-and-soak.sh) runs
// it long from a new seed. QIV_SOAK_SEED sets the seed, QIV_SOAK_OPERATIONS
// the number of operations and QIV_SOAK_SECONDS, when set, a time after
// which the run stops early; the seed is printed so that a failing run can
// be made again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core_object_fixture.h"
#include "platform/variant.h"
#include "soak_model.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

constexpr long kDefaultSeed = 20240611;
constexpr long kDefaultOperations = 5000;
// Twelve leaf paths and three arrays in all, few enough that random steps keep coming back to
// elements written earlier, often as another type.
constexpr int kGroups = 3;
constexpr int kLeaves = 4;
constexpr int kArrays = 3;
constexpr int kMaxItems = 8;

// An unset or empty variable gives the fallback. A text that does not start with a number gives 0
// through strtol, not the fallback.
long Setting(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// Holds the object and the model of its document side by side. An operation that changes the
// document is made on the object first and entered in the model once it is accepted, so the model
// always says what the next comparison must find. The helpers return void because the ASSERT
// macros need that; they leave only the helper, and Step learns of a failure through HasFailure.
class Soak {
public:
    explicit Soak(unsigned seed) : m_random(seed), m_object(MakeQivXml()) {}

    bool Ready() const { return static_cast<bool>(m_object); }

    // One random operation, then the whole model compared; false at the
    // first difference (reported through gtest).
    bool Step(long step)
    {
        m_step = step;
        // The cases are weights out of 20: three of them write a long, for example. Reset has one
        // chance in 200, a twentieth times a tenth, so the document usually grows old through many
        // steps before it is emptied.
        switch (Pick(20)) {
        case 0:
        case 1:
        case 2: SetLong(); break;
        case 3:
        case 4: SetString(); break;
        case 5: SetDouble(); break;
        case 6: SetShort(); break;
        case 7: SetFloat(); break;
        case 8: CreateItem(); break;
        case 9: ReadAsOtherType(); break;
        case 10: ReadMissing(); break;
        case 11:
        case 12: SetCount(); break;
        case 13: SetLongRun(); break;
        case 14: SetStringRun(); break;
        case 15: GetLongRun(); break;
        case 16: ThroughText(); break;
        case 17: ThroughFile(); break;
        case 18: RefusedLoad(); break;
        default:
            if (Pick(10) == 0) Reset();
            else SetLong();
            break;
        }
        // The comparison is skipped once the operation has failed, which keeps the report to the
        // first difference.
        return !::testing::Test::HasFailure() && Compare();
    }

private:
    // count must be at least 1, as 0 - 1 would wrap to the largest unsigned number.
    unsigned Pick(unsigned count) { return std::uniform_int_distribution<unsigned>(0, count - 1)(m_random); }
    LONG Number(LONG low, LONG high) { return std::uniform_int_distribution<LONG>(low, high)(m_random); }

    // A name spelled with each letter's case chosen at random.
    std::string Spelled(const std::string& name)
    {
        std::string spelled = name;
        for (char& c : spelled) {
            // About a third of the letters change case. Only the path handed to the object is
            // respelled; the model keeps the lower-case key, so both must still mean the same
            // element.
            if (Pick(3) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            else if (Pick(3) == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return spelled;
    }

    std::string LeafKey() { return "group" + std::to_string(Pick(kGroups)) + ".leaf" + std::to_string(Pick(kLeaves)); }
    std::string ArrayKey() { return "array" + std::to_string(Pick(kArrays)); }
    Bstr PathOf(const std::string& key) { return MakeBstr(Spelled(key)); }

    // Names the step and operation in failure messages. Each operation sets m_last before it calls
    // the object, or a failure would be blamed on the step before.
    std::string Where() const { return "step " + std::to_string(m_step) + " (" + m_last + ")"; }

    // A value text of the ANSI code page: printable, with blanks at the
    // edges, with control characters or letters beyond ASCII.
    std::string ValueText()
    {
        // The entry YQ== is printable text that happens to be base64, so it must come back as it
        // is and not as the letter a.
        static const std::string kFixed[] = {
            "", " ", "  two  ", "a\tb", "line\nbreak", "cr\rlf", "\x01", Ansi(u"caf\u00E9"), "&<>\"'", "YQ==", "  "};
        if (Pick(2) == 0) return kFixed[Pick(sizeof kFixed / sizeof kFixed[0])];
        std::string text;
        // Gives 0 to 11 characters. In a UTF-8 code page one character may take two bytes, so the
        // text can be longer than that.
        const unsigned length = Pick(12);
        for (unsigned i = 0; i < length; ++i) {
            if (Pick(4) != 0) {
                text += static_cast<char>('a' + Pick(26));
                continue;
            }
            // Any character of a single-byte code page is one byte; UTF-8
            // takes whole characters.
            const unsigned code = 1 + Pick(255);
            // The code runs from 1 to 255. Zero is left out because a value ends at its first NUL,
            // and the model would then hold more than the object.
            if (IsUtf8CodePage()) {
                text += Ansi(std::u16string(1, static_cast<char16_t>(code)));
            } else {
                text += static_cast<char>(code);
            }
        }
        return text;
    }

    void Write(const std::string& key, const std::string& text, bool encoded)
    {
        // Replaces text and flag together, so a number written over an encoded string also clears
        // the flag.
        m_model.Values()[key] = ModelValue{text, encoded};
    }

    void SetLong()
    {
        const std::string key = LeafKey();
        const LONG value = Number(std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max());
        m_last = "SetLong " + key;
        Bstr path = PathOf(key);
        // A failure returns here, before the model is changed.
        ASSERT_EQ(m_object->SetLong(path.Get(), value), S_OK) << Where();
        Write(key, std::to_string(value), false);
        LONG back = 0;
        // Reads back through the same spelling that was written; Compare then reads the leaf again
        // under a new one.
        EXPECT_EQ(m_object->GetLong(path.Get(), &back), S_OK) << Where();
        EXPECT_EQ(back, value) << Where();
    }

    void SetShort()
    {
        const std::string key = LeafKey();
        // The bounds are those of a SHORT, so the cast loses nothing.
        const SHORT value = static_cast<SHORT>(Number(-32768, 32767));
        m_last = "SetShort " + key;
        Bstr path = PathOf(key);
        ASSERT_EQ(m_object->SetShort(path.Get(), value), S_OK) << Where();
        Write(key, std::to_string(value), false);
        SHORT back = 0;
        EXPECT_EQ(m_object->GetShort(path.Get(), &back), S_OK) << Where();
        EXPECT_EQ(back, value) << Where();
    }

    // Multiples of 1/8 have exactly six decimals or fewer, so "%f" keeps them.
    void SetDouble()
    {
        const std::string key = LeafKey();
        const double value = Number(-8000000, 8000000) / 8.0;
        m_last = "SetDouble " + key;
        Bstr path = PathOf(key);
        ASSERT_EQ(m_object->SetDouble(path.Get(), value), S_OK) << Where();
        char text[64];
        // The model keeps the text that the object should store: a draw of 3 is 0.375 and becomes
        // 0.375000. Compare later holds GetString to these characters.
        std::snprintf(text, sizeof text, "%f", value);
        Write(key, text, false);
        DOUBLE back = 0;
        EXPECT_EQ(m_object->GetDouble(path.Get(), &back), S_OK) << Where();
        EXPECT_EQ(back, value) << Where();
    }

    void SetFloat()
    {
        const std::string key = LeafKey();
        // Quarters up to 1000 are exact in a float, so the value read back can be compared with ==
        // and not within a tolerance.
        const float value = static_cast<float>(Number(-4000, 4000) / 4.0);
        m_last = "SetFloat " + key;
        Bstr path = PathOf(key);
        ASSERT_EQ(m_object->SetFloat(path.Get(), value), S_OK) << Where();
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
        Write(key, text, false);
        FLOAT back = 0;
        EXPECT_EQ(m_object->GetFloat(path.Get(), &back), S_OK) << Where();
        EXPECT_EQ(back, value) << Where();
    }

    void SetString()
    {
        const std::string key = LeafKey();
        const std::string value = ValueText();
        m_last = "SetString " + key;
        Bstr path = PathOf(key);
        Bstr text = MakeBstr(value);
        ASSERT_EQ(m_object->SetString(path.Get(), text.Get()), S_OK) << Where();
        Write(key, value, !value.empty() && StoredEncoded(value));
    }

    void CreateItem()
    {
        const std::string key = LeafKey();
        m_last = "CreateItem " + key;
        Bstr path = PathOf(key);
        ASSERT_TRUE(SUCCEEDED(m_object->CreateItem(path.Get()))) << Where();
        // A leaf that exists already keeps its text and marker; only a new one enters the model,
        // with empty text.
        if (!m_model.Values().count(key)) Write(key, "", false);
    }

    // A string is no number: the numeric getter fails and leaves its value.
    void ReadAsOtherType()
    {
        const std::string key = LeafKey();
        m_last = "GetLong of " + key;
        auto found = m_model.Values().find(key);
        if (found == m_model.Values().end() || found->second.encoded) return;
        const std::string& text = found->second.text;
        const bool number = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
        // Any text with a digit is passed over, since the conversion might accept it. What is left
        // has no digit at all, the empty text included.
        if (number || text.find_first_of("0123456789") != std::string::npos) return;
        Bstr path = PathOf(key);
        LONG value = 4242;
        EXPECT_TRUE(FAILED(m_object->GetLong(path.Get(), &value))) << Where() << ": " << text;
        EXPECT_EQ(value, 4242) << Where();
    }

    void ReadMissing()
    {
        // No other operation writes under these names, so the path is missing at every step.
        const std::string key = "missing" + std::to_string(Pick(3)) + ".leaf";
        m_last = "GetString of " + key;
        Bstr path = PathOf(key);
        // An address that is not null shows that the getter clears the caller's pointer when it
        // fails. It is never followed.
        BSTR value = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(m_object->GetString(path.Get(), &value), E_FAIL) << Where();
        EXPECT_EQ(value, nullptr) << Where();
    }

    void SetCount()
    {
        const std::string key = ArrayKey();
        const LONG count = Number(0, kMaxItems);
        m_last = "SetCount " + key + " " + std::to_string(count);
        Bstr name = PathOf(key);
        ASSERT_EQ(m_object->SetCount(name.Get(), count), S_OK) << Where();
        // Shrinking drops the tail and growing adds empty items: a, b, c set to 2 and then to 4
        // leaves a, b and two empty texts. A count of 0 still enters the array, which is not the
        // same as one never made.
        m_model.Arrays()[key].items.resize(static_cast<size_t>(count));
    }

    // A run that fits the count, or one that does not (refused, unchanged).
    bool Run(const std::string& key, LONG& first, LONG& count)
    {
        auto found = m_model.Arrays().find(key);
        const LONG items = found == m_model.Arrays().end() ? 0 : static_cast<LONG>(found->second.items.size());
        first = Number(0, items);
        // One time in six the upper bound lies one past the end. With 5 items and first 3, count
        // is then 0 to 3, and 3 + 3 = 6 no longer fits.
        count = Number(0, items - first + (Pick(6) == 0 ? 1 : 0));
        // An array never made fits no run, not even an empty one at 0.
        return found != m_model.Arrays().end() && first + count <= items;
    }

    void SetLongRun()
    {
        const std::string key = ArrayKey();
        LONG first = 0, count = 0;
        // Run also fills first and count, so it has to come before the message and the array built
        // from them.
        const bool fits = Run(key, first, count);
        m_last = "SetLongArray " + key + " " + std::to_string(first) + "+" + std::to_string(count);
        std::vector<LONG> values(static_cast<size_t>(count));
        Variant array;
        array->vt = VT_ARRAY | VT_I4;
        array->parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(count));
        for (LONG i = 0; i < count; ++i) {
            values[static_cast<size_t>(i)] = Number(-100000, 100000);
            SafeArrayPutElement(array->parray, &i, &values[static_cast<size_t>(i)]);
        }
        Bstr name = PathOf(key);
        const HRESULT status = m_object->SetLongArray(name.Get(), 0, first, count, *array);
        // The model stays as it was, so the comparison after this step also proves that a refused
        // run wrote none of its items.
        if (!fits) {
            EXPECT_EQ(status, E_FAIL) << Where();
            return;
        }
        ASSERT_EQ(status, S_OK) << Where();
        for (LONG i = 0; i < count; ++i)
            m_model.Arrays()[key].items[static_cast<size_t>(first + i)] =
                std::to_string(values[static_cast<size_t>(i)]);
    }

    void SetStringRun()
    {
        const std::string key = ArrayKey();
        LONG first = 0, count = 0;
        const bool fits = Run(key, first, count);
        m_last = "SetStringArray " + key + " " + std::to_string(first) + "+" + std::to_string(count);
        std::vector<std::string> values;
        Variant array;
        array->vt = VT_ARRAY | VT_BSTR;
        array->parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(count));
        bool storable = true;
        for (LONG i = 0; i < count; ++i) {
            // Array items are stored as plain text: control characters other
            // than tab and line ends have no place in XML text.
            std::string value = ValueText();
            for (char c : value) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') storable = false;
            }
            values.push_back(value);
            Bstr item = MakeBstr(value);
            // SafeArrayPutElement stores a copy of the string, so item may go at the end of each
            // round.
            SafeArrayPutElement(array->parray, &i, item.Get());
        }
        // Left before the object is called, so neither side changes. A run that doesn't fit goes
        // on even with such an item, because it must be refused in any case.
        if (!storable && fits) return;  // refused per item; the bad-input tables cover it
        Bstr name = PathOf(key);
        const HRESULT status = m_object->SetStringArray(name.Get(), 0, first, count, *array);
        if (!fits) {
            EXPECT_EQ(status, E_FAIL) << Where();
            return;
        }
        ASSERT_EQ(status, S_OK) << Where();
        for (LONG i = 0; i < count; ++i)
            m_model.Arrays()[key].items[static_cast<size_t>(first + i)] = values[static_cast<size_t>(i)];
    }

    void GetLongRun()
    {
        const std::string key = ArrayKey();
        LONG first = 0, count = 0;
        const bool fits = Run(key, first, count);
        m_last = "GetLongArray " + key + " " + std::to_string(first) + "+" + std::to_string(count);
        Bstr name = PathOf(key);
        Variant values;
        const HRESULT status = m_object->GetLongArray(name.Get(), first, count, values.Get());
        // A refused read must hand back an empty variant, not part of an array.
        if (!fits) {
            EXPECT_TRUE(FAILED(status)) << Where();
            EXPECT_EQ(values->vt, VT_EMPTY) << Where();
            return;
        }
        bool allNumbers = true;
        bool anyNoNumber = false;
        std::vector<std::int32_t> expected(static_cast<size_t>(count));
        std::vector<bool> known(static_cast<size_t>(count));
        for (LONG i = 0; i < count; ++i) {
            // The run fits, so the key exists and the subscript adds no array to the model.
            const std::string& text = m_model.Arrays()[key].items[static_cast<size_t>(first + i)];
            const IntegerText kind = ReadIntegerText(text, expected[static_cast<size_t>(i)]);
            known[static_cast<size_t>(i)] = kind == IntegerText::Number;
            allNumbers = allNumbers && kind == IntegerText::Number;
            anyNoNumber = anyNoNumber || kind == IntegerText::NoNumber;
        }
        // One item that is no number fails the whole run: 7 followed by an empty text gives no
        // array at all.
        if (anyNoNumber) {
            EXPECT_TRUE(FAILED(status)) << Where();
            EXPECT_EQ(values->vt, VT_EMPTY) << Where();
            return;
        }
        // An empty run counts as all numbers, so it must succeed.
        if (allNumbers) {
            ASSERT_EQ(status, S_OK) << Where();
        }
        // Only runs with an item left to the conversion can fail here. Either outcome is accepted,
        // but a failure still has to leave the variant empty.
        if (FAILED(status)) {
            EXPECT_EQ(values->vt, VT_EMPTY) << Where();
            return;
        }
        ASSERT_EQ(values->vt, VT_ARRAY | VT_I4) << Where();
        for (LONG i = 0; i < count; ++i) {
            // The model can't predict this item, so only its neighbours are compared.
            if (!known[static_cast<size_t>(i)]) continue;
            LONG value = 0;
            SafeArrayGetElement(values->parray, &i, &value);
            EXPECT_EQ(value, expected[static_cast<size_t>(i)]) << Where() << ": item " << first + i;
        }
    }

    void Reset()
    {
        m_last = "Reset";
        ASSERT_EQ(m_object->Reset(), S_OK) << Where();
        m_model.Clear();
    }

    void ThroughText()
    {
        m_last = "GetXml and LoadXml";
        Bstr xml;
        ASSERT_EQ(m_object->GetXml(xml.Put()), S_OK) << Where();
        // The model stays untouched, so the comparison demands every text and marker back. That
        // includes carriage returns in plain array items, which an XML parser turns into line
        // feeds when they stand bare in the text.
        ASSERT_EQ(m_object->LoadXml(xml.Get()), S_OK) << Where();
    }

    void ThroughFile()
    {
        m_last = "SaveToFile and LoadFromFile";
        Bstr file = MakeBstr(m_folder.File("soak.xml"));
        ASSERT_EQ(m_object->SaveToFile(file.Get()), S_OK) << Where();
        // Emptied in between, so that what the comparison finds can only have come from the file.
        ASSERT_EQ(m_object->Reset(), S_OK) << Where();
        ASSERT_EQ(m_object->LoadFromFile(file.Get()), S_OK) << Where();
    }

    void RefusedLoad()
    {
        m_last = "LoadXml of broken text";
        // The root element is never closed. The leaf inside has the name of one the model may
        // hold, so a load that took effect in part could show up as a changed value.
        Bstr xml = MakeBstr(std::string("<DOCUMENT><Group0><Leaf0>1</Leaf0></Group0>"));
        EXPECT_TRUE(FAILED(m_object->LoadXml(xml.Get()))) << Where();
    }

    // Every value and array of the model reads back as the model says.
    bool Compare()
    {
        for (const auto& [key, value] : m_model.Values()) {
            // Each read uses a fresh spelling, so finding an element never depends on how it was
            // written.
            Bstr path = PathOf(key);
            Bstr text;
            const HRESULT status = m_object->GetString(path.Get(), text.Put());
            EXPECT_TRUE(SUCCEEDED(status)) << Where() << ": GetString " << key << " 0x" << std::hex << status;
            EXPECT_EQ(ToWorkingString(text.Get()), value.text) << Where() << ": " << key;
            if (value.encoded) {
                // A plain value may answer S_FALSE for its missing marker, but an encoded one must
                // have it.
                EXPECT_EQ(status, S_OK) << Where() << ": " << key << " not marked encoded";
            }
        }
        for (const auto& [key, array] : m_model.Arrays()) {
            Bstr name = PathOf(key);
            // No array can have this size, so a getter that leaves the count alone is noticed.
            LONG count = -2;
            EXPECT_EQ(m_object->GetCount(name.Get(), &count), S_OK) << Where() << ": " << key;
            EXPECT_EQ(count, static_cast<LONG>(array.items.size())) << Where() << ": " << key;
            Variant items;
            EXPECT_EQ(m_object->GetStringArray(name.Get(), 0, count, items.Get()), S_OK) << Where() << ": " << key;
            // The type check keeps the loop from reading an array that a failed call did not
            // deliver.
            for (LONG i = 0; i < count && items->vt == (VT_ARRAY | VT_BSTR); ++i) {
                Bstr item;
                SafeArrayGetElement(items->parray, &i, item.Put());
                EXPECT_EQ(ToWorkingString(item.Get()), array.items[static_cast<size_t>(i)])
                    << Where() << ": " << key << "[" << i << "]";
            }
        }
        return !::testing::Test::HasFailure();
    }

    // The one source of every random choice, the spellings in Compare included. One draw more or
    // less anywhere changes all later steps of a given seed.
    std::mt19937 m_random;
    ComPtr<IQivXml2> m_object;
    DocumentModel m_model;
    TempFolder m_folder;
    long m_step = 0;
    std::string m_last;
};

TEST(Soak, RandomRunMatchesTheModelAfterEveryStep)
{
    const unsigned seed = static_cast<unsigned>(Setting("QIV_SOAK_SEED", kDefaultSeed));
    const long operations = Setting("QIV_SOAK_OPERATIONS", kDefaultOperations);
    const long seconds = Setting("QIV_SOAK_SECONDS", 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    SCOPED_TRACE("QIV_SOAK_SEED=" + std::to_string(seed));

    Soak soak(seed);
    ASSERT_TRUE(soak.Ready());
    long done = 0;
    // Without a time limit the deadline is ignored. With one it is looked at between steps, so the
    // step under way is always finished.
    while (done < operations && (seconds <= 0 || std::chrono::steady_clock::now() < deadline)) {
        // Leaves before done is raised, so done is the number of the failed step, the same one
        // that Where prints.
        if (!soak.Step(done)) break;
        ++done;
    }
    // Printed after passing runs as well, since the trace above appears only with a failure.
    std::printf("soak: %ld operations with QIV_SOAK_SEED=%u\n", done, seed);
    RecordProperty("operations", std::to_string(done));
    RecordProperty("seed", std::to_string(seed));
    EXPECT_FALSE(::testing::Test::HasFailure()) << "the run failed at operation " << done;
}

}  // namespace
}  // namespace qiv::test
