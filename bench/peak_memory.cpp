// Peak and resident memory of one loaded 10 MB property document, one
// subject per process so that no subject inherits another's heap:
//   bench_peak_memory write FILE        writes the document to FILE
//   bench_peak_memory SUBJECT FILE      loads FILE and prints
//                                       "SUBJECT PEAK_BYTES RESIDENT_BYTES"
// SUBJECT: ours (LoadFromFile), ours-text (LoadXml of the file's text, which
// the caller holds as an automation string), pugixml (load_file), ptree
// (read_xml). The peak is the high-water mark of resident memory during the
// load, the resident figure what stays after it, both over what the process
// held just before the load. ours-reload and pugixml-reload load the file
// kReloads times more into the same document: the peak is the highest of
// any of the loads, the resident figure what stays after the last one, both
// over what the process held before the first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <pugixml.hpp>

#include "bench/bench_object.h"
#include "bench/property_document.h"

namespace qiv::bench {
namespace {

long long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
            return std::stoll(line.substr(length + 1));
        }
    }
    Require(false, "no such field in /proc/self/status");
    return 0;
}

// Sets the high-water mark back to what is resident now.
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    Require(static_cast<bool>(clear), "cannot reset the peak through /proc/self/clear_refs");
}

std::string ReadFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    Require(static_cast<bool>(in), "cannot read the document file");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Measurement {
public:
    Measurement()
    {
        ResetPeak();
        m_baseline = StatusKilobytes("VmRSS");
    }
    // The high-water mark so far, over the baseline; set back to now.
    long long TakePeak()
    {
        const long long peak = StatusKilobytes("VmHWM") - m_baseline;
        ResetPeak();
        return peak;
    }
    void PrintWithPeak(const char* subject, long long peak) const
    {
        const long long resident = StatusKilobytes("VmRSS") - m_baseline;
        std::printf("%s %lld %lld\n", subject, peak * 1024, resident * 1024);
    }
    void Print(const char* subject) const
    {
        const long long peak = StatusKilobytes("VmHWM") - m_baseline;
        const long long resident = StatusKilobytes("VmRSS") - m_baseline;
        std::printf("%s %lld %lld\n", subject, peak * 1024, resident * 1024);
    }

private:
    long long m_baseline = 0;
};

constexpr int kReloads = 40;

// Loads kReloads + 1 times and prints the highest peak of any load.
template <class Load>
void MeasureReloads(const char* subject, Load&& load)
{
    Measurement measurement;
    long long peak = 0;
    for (int i = 0; i <= kReloads; ++i) {
        load();
        peak = std::max(peak, measurement.TakePeak());
    }
    measurement.PrintWithPeak(subject, peak);
}

int Run(const std::string& subject, const char* file)
{
    if (subject == "write") {
        std::ofstream out(file, std::ios::binary);
        const std::string text = SavedPropertyDocument();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return out ? 0 : 1;
    }
    if (subject == "ours") {
        ComPtr<IQivXml2> object = MakeObject();
        Bstr name = MakeBstr(file);
        Measurement measurement;
        Check(object->LoadFromFile(name.Get()), "LoadFromFile");
        measurement.Print(subject.c_str());
        return 0;
    }
    if (subject == "ours-text") {
        ComPtr<IQivXml2> object = MakeObject();
        Bstr text = MakeBstr(ReadFile(file));
        Measurement measurement;
        Check(object->LoadXml(text.Get()), "LoadXml");
        measurement.Print(subject.c_str());
        return 0;
    }
    if (subject == "ours-reload") {
        ComPtr<IQivXml2> object = MakeObject();
        Bstr name = MakeBstr(file);
        MeasureReloads(subject.c_str(), [&] { Check(object->LoadFromFile(name.Get()), "LoadFromFile"); });
        return 0;
    }
    if (subject == "pugixml-reload") {
        pugi::xml_document document;
        MeasureReloads(subject.c_str(),
                       [&] { Require(static_cast<bool>(document.load_file(file)), "pugixml load_file"); });
        return 0;
    }
    if (subject == "pugixml") {
        pugi::xml_document document;
        Measurement measurement;
        Require(static_cast<bool>(document.load_file(file)), "pugixml load_file");
        measurement.Print(subject.c_str());
        return 0;
    }
    if (subject == "ptree") {
        boost::property_tree::ptree tree;
        Measurement measurement;
        boost::property_tree::read_xml(file, tree);
        measurement.Print(subject.c_str());
        return 0;
    }
    std::fprintf(stderr, "unknown subject %s\n", subject.c_str());
    return 2;
}

}  // namespace
}  // namespace qiv::bench

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s write|ours|ours-text|ours-reload|pugixml|pugixml-reload|ptree FILE\n", argv[0]);
        return 2;
    }
    return qiv::bench::Run(argv[1], argv[2]);
}
