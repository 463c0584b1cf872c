// The configuration workload: 100 sections of 100 properties each, of five
// types in turn (string, 16-bit and 32-bit integer, single and double
// float), at paths "SectionS.PropertyP". Four phases, each subject in the
// same run: building the document with typed setters in a new document,
// saving it as text, loading that text into a new document, and reading
// every property back with typed getters. Ours is the helper object;
// peers are pugixml (paths walked with child(), case-sensitive), ptree
// (case-sensitive) and iptree (names without regard to case, as ours).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "bench/bench_object.h"
#include "bench/pugixml_paths.h"

namespace qiv::bench {
namespace {

// Runs one table of 10,000 properties through each library, so that the subjects do the same typed
// work in every phase. Properties() makes the table once and Paths() holds its automation-string
// form; both are function-local statics that the build benchmarks touch before their loops, so
// that making them is not timed. The BuildInto functions serve both as the timed build and as
// setup: save writes a filled document, load parses text saved by the same library, and read
// queries a document loaded from that text. A property's type number picks setter and getter
// alike.
constexpr int kSections = 100;
constexpr int kProperties = 100;
constexpr int kTypes = 5;

// One entry carries the value in all forms, and type alone decides which of them is used: text for
// 0, integer for 1 and 2, real for 3 and 4.
struct Property {
    std::string path;
    int type;  // 0 string, 1 short, 2 long, 3 float, 4 double
    std::string text;
    int integer;
    double real;
};

const std::vector<Property>& Properties()
{
    static const std::vector<Property> properties = [] {
        std::vector<Property> all;
        for (int section = 0; section < kSections; ++section) {
            for (int property = 0; property < kProperties; ++property) {
                const int n = section * kProperties + property;
                // Section 3, property 7 gives n = 307: path Section3.Property7, type 7 % 5 = 2,
                // text "value 307", integer 307 and real 77.25. The % 30000 keeps the integer
                // within 16 bits, which SetShort needs, though n stays below 10,000 here. Reals
                // are multiples of 0.25 up to 2500.25, so a float holds them exactly.
                all.push_back({"Section" + std::to_string(section) + ".Property" + std::to_string(property),
                               property % kTypes, "value " + std::to_string(n), n % 30000, n * 0.25 + 0.5});
            }
        }
        return all;
    }();
    return properties;
}

// Entry i of both vectors belongs to entry i of Properties(), and the loops index the two side by
// side. Every property has its text here, also those whose type does not use it.
struct OursPaths {
    std::vector<Bstr> paths;
    std::vector<Bstr> texts;
    OursPaths()
    {
        for (const Property& property : Properties()) {
            paths.push_back(MakeBstr(property.path));
            texts.push_back(MakeBstr(property.text));
        }
    }
};

const OursPaths& Paths()
{
    static const OursPaths paths;
    return paths;
}

void OursBuildInto(IQivXml2* object)
{
    const auto& properties = Properties();
    const OursPaths& ours = Paths();
    for (size_t i = 0; i < properties.size(); ++i) {
        const Property& property = properties[i];
        // Borrowed from the static table, which keeps the string for the whole run; making it here
        // would put a string conversion in the timed loop.
        BSTR path = ours.paths[i].Get();
        switch (property.type) {
        case 0: Check(object->SetString(path, ours.texts[i].Get()), "SetString"); break;
        case 1: Check(object->SetShort(path, static_cast<SHORT>(property.integer)), "SetShort"); break;
        case 2: Check(object->SetLong(path, property.integer), "SetLong"); break;
        case 3: Check(object->SetFloat(path, static_cast<FLOAT>(property.real)), "SetFloat"); break;
        // default stands for type 4, the only value left, since type is property % 5.
        default: Check(object->SetDouble(path, property.real), "SetDouble"); break;
        }
    }
}

void OursReadFrom(IQivXml2* object)
{
    const auto& properties = Properties();
    const OursPaths& ours = Paths();
    for (size_t i = 0; i < properties.size(); ++i) {
        BSTR path = ours.paths[i].Get();
        switch (properties[i].type) {
        case 0: {
            // value lives for this case only, so each read receives its string in a new Bstr.
            Bstr value;
            Check(object->GetString(path, value.Put()), "GetString");
            benchmark::DoNotOptimize(value.Get());
            break;
        }
        case 1: {
            SHORT value = 0;
            Check(object->GetShort(path, &value), "GetShort");
            benchmark::DoNotOptimize(value);
            break;
        }
        case 2: {
            LONG value = 0;
            Check(object->GetLong(path, &value), "GetLong");
            benchmark::DoNotOptimize(value);
            break;
        }
        case 3: {
            FLOAT value = 0;
            Check(object->GetFloat(path, &value), "GetFloat");
            benchmark::DoNotOptimize(value);
            break;
        }
        default: {
            DOUBLE value = 0;
            Check(object->GetDouble(path, &value), "GetDouble");
            benchmark::DoNotOptimize(value);
            break;
        }
        }
    }
}

Bstr OursSavedText()
{
    ComPtr<IQivXml2> object = MakeObject();
    OursBuildInto(object.Get());
    Bstr text;
    Check(object->GetXml(text.Put()), "GetXml");
    return text;
}

void OursBuild(benchmark::State& state)
{
    // Called for its effect only: the first call makes both tables, which would otherwise fall in
    // the first timed pass.
    Paths();
    for (auto _ : state) {
        // Making the object and letting it go are part of each pass, as the peers make and drop
        // their trees in theirs.
        ComPtr<IQivXml2> object = MakeObject();
        OursBuildInto(object.Get());
    }
}

void OursSave(benchmark::State& state)
{
    ComPtr<IQivXml2> object = MakeObject();
    OursBuildInto(object.Get());
    for (auto _ : state) {
        Bstr text;
        Check(object->GetXml(text.Put()), "GetXml");
        benchmark::DoNotOptimize(text.Get());
    }
}

void OursLoad(benchmark::State& state)
{
    Bstr text = OursSavedText();
    for (auto _ : state) {
        ComPtr<IQivXml2> object = MakeObject();
        Check(object->LoadXml(text.Get()), "LoadXml");
    }
}

void OursRead(benchmark::State& state)
{
    ComPtr<IQivXml2> object = MakeObject();
    {
        Bstr text = OursSavedText();
        Check(object->LoadXml(text.Get()), "LoadXml");
    }
    for (auto _ : state) OursReadFrom(object.Get());
}

void PugixmlBuildInto(pugi::xml_document& document)
{
    pugi::xml_node root = document.append_child("DOCUMENT");
    for (const Property& property : Properties()) {
        // The last argument is true here, where the document starts with nothing but DOCUMENT, and
        // false in PugixmlRead, where every path exists.
        pugi::xml_text text = PugixmlPath(root, property.path, true).text();
        switch (property.type) {
        case 0: text.set(property.text.c_str()); break;
        // Short and long share the int overload, as pugixml has no setter for short.
        case 1:
        case 2: text.set(property.integer); break;
        case 3: text.set(static_cast<float>(property.real)); break;
        default: text.set(property.real); break;
        }
    }
}

class StringWriter final : public pugi::xml_writer {
public:
    // pugixml hands over its output in pieces, in order, so each has to be appended.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

std::string PugixmlSavedText()
{
    pugi::xml_document document;
    PugixmlBuildInto(document);
    StringWriter writer;
    document.save(writer);
    return writer.text;
}

void PugixmlBuild(benchmark::State& state)
{
    Properties();
    for (auto _ : state) {
        pugi::xml_document document;
        PugixmlBuildInto(document);
    }
}

void PugixmlSave(benchmark::State& state)
{
    pugi::xml_document document;
    PugixmlBuildInto(document);
    for (auto _ : state) {
        StringWriter writer;
        document.save(writer);
        benchmark::DoNotOptimize(writer.text.data());
    }
}

void PugixmlLoad(benchmark::State& state)
{
    const std::string text = PugixmlSavedText();
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a copy of the text, so the same string serves every pass; the cast
        // turns the parse result into success or failure.
        Require(static_cast<bool>(document.load_buffer(text.data(), text.size())), "pugixml load");
    }
}

void PugixmlRead(benchmark::State& state)
{
    pugi::xml_document document;
    const std::string saved = PugixmlSavedText();
    Require(static_cast<bool>(document.load_buffer(saved.data(), saved.size())), "pugixml load");
    pugi::xml_node root = document.child("DOCUMENT");
    for (auto _ : state) {
        for (const Property& property : Properties()) {
            pugi::xml_text text = PugixmlPath(root, property.path, false).text();
            switch (property.type) {
            case 0: {
                // Copied into a std::string, because get returns a pointer into the document,
                // while GetString hands the caller a string of its own.
                std::string value = text.get();
                benchmark::DoNotOptimize(value.data());
                break;
            }
            case 1:
            case 2: benchmark::DoNotOptimize(text.as_int()); break;
            case 3: benchmark::DoNotOptimize(text.as_float()); break;
            default: benchmark::DoNotOptimize(text.as_double()); break;
            }
        }
    }
}

// The dot is ptree's default path separator, so put makes Section3 and, in it, Property7, creating
// what is missing. ptree and iptree share this code and differ only in how keys are compared.
template <class Tree>
void PtreeBuildInto(Tree& tree)
{
    for (const Property& property : Properties()) {
        switch (property.type) {
        case 0: tree.put(property.path, property.text); break;
        case 1: tree.put(property.path, static_cast<short>(property.integer)); break;
        case 2: tree.put(property.path, property.integer); break;
        case 3: tree.put(property.path, static_cast<float>(property.real)); break;
        default: tree.put(property.path, property.real); break;
        }
    }
}

template <class Tree>
std::string PtreeSavedText()
{
    Tree tree;
    PtreeBuildInto(tree);
    std::ostringstream out;
    boost::property_tree::write_xml(out, tree);
    return out.str();
}

template <class Tree>
void PtreeBuild(benchmark::State& state)
{
    Properties();
    for (auto _ : state) {
        Tree tree;
        PtreeBuildInto(tree);
        benchmark::DoNotOptimize(tree.size());
    }
}

template <class Tree>
void PtreeSave(benchmark::State& state)
{
    Tree tree;
    PtreeBuildInto(tree);
    for (auto _ : state) {
        std::ostringstream out;
        boost::property_tree::write_xml(out, tree);
        benchmark::DoNotOptimize(out.tellp());
    }
}

template <class Tree>
void PtreeLoad(benchmark::State& state)
{
    const std::string text = PtreeSavedText<Tree>();
    for (auto _ : state) {
        // The stream copies the text, and that copy is part of the measured pass.
        std::istringstream in(text);
        Tree tree;
        boost::property_tree::read_xml(in, tree);
        benchmark::DoNotOptimize(tree.size());
    }
}

template <class Tree>
void PtreeRead(benchmark::State& state)
{
    Tree tree;
    {
        // The tree to be read is parsed from saved text, as for the other subjects, and the stream
        // is gone before the loop.
        std::istringstream in(PtreeSavedText<Tree>());
        boost::property_tree::read_xml(in, tree);
    }
    for (auto _ : state) {
        for (const Property& property : Properties()) {
            switch (property.type) {
            // Tree is a template parameter, so get needs the template keyword. With no default
            // given, a missing path or an unconvertible value throws, which ends the run as a
            // failed Check does.
            case 0: benchmark::DoNotOptimize(tree.template get<std::string>(property.path)); break;
            case 1: benchmark::DoNotOptimize(tree.template get<short>(property.path)); break;
            case 2: benchmark::DoNotOptimize(tree.template get<int>(property.path)); break;
            case 3: benchmark::DoNotOptimize(tree.template get<float>(property.path)); break;
            default: benchmark::DoNotOptimize(tree.template get<double>(property.path)); break;
            }
        }
    }
}

using boost::property_tree::iptree;
using boost::property_tree::ptree;

// Names read config/phase/subject, so the four subjects of a phase can be set side by side. The
// templated ones are registered once per tree type.
BENCHMARK(OursBuild)->Name("config/build/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlBuild)->Name("config/build/pugixml")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeBuild, ptree)->Name("config/build/ptree")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeBuild, iptree)->Name("config/build/iptree")->Unit(benchmark::kMillisecond);
BENCHMARK(OursSave)->Name("config/save/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlSave)->Name("config/save/pugixml")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeSave, ptree)->Name("config/save/ptree")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeSave, iptree)->Name("config/save/iptree")->Unit(benchmark::kMillisecond);
BENCHMARK(OursLoad)->Name("config/load/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlLoad)->Name("config/load/pugixml")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeLoad, ptree)->Name("config/load/ptree")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeLoad, iptree)->Name("config/load/iptree")->Unit(benchmark::kMillisecond);
BENCHMARK(OursRead)->Name("config/read/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlRead)->Name("config/read/pugixml")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeRead, ptree)->Name("config/read/ptree")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PtreeRead, iptree)->Name("config/read/iptree")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qiv::bench
