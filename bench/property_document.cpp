/*
 * Appends numbered groups of XML until the asked size is reached, then passes the text through the
 * helper object's LoadXml and GetXml to get its saved layout. That layout changes the size, so the
 * saved form is made twice: a small probe measures the growth, and the second pass corrects for
 * it.
 */
#include "bench/property_document.h"

#include <cstdio>

#include "bench/bench_object.h"

namespace qiv::bench {
namespace {

constexpr int kArrayItems = 16;

}  // namespace

std::string GeneratePropertyText(size_t bytes)
{
    std::string text = "<?xml version = \"1.0\"?><DOCUMENT>";
    // The size is tested only between groups, so the text can pass `bytes` by one group and the
    // closing tag; the slack covers that.
    text.reserve(bytes + 1024);
    char buffer[192];
    for (int group = 0; text.size() < bytes; ++group) {
        std::snprintf(buffer, sizeof buffer,
                      "<Group%d><Name>Station %d</Name><Id>%d</Id><Position><X>%f</X><Y>%f</Y></Position>", group,
                      group, group * 7, group * 0.5, group * -1.25);
        text += buffer;
        std::snprintf(buffer, sizeof buffer, "<Readings COUNT=\"%d\">", kArrayItems);
        text += buffer;
        for (int item = 0; item < kArrayItems; ++item) {
            std::snprintf(buffer, sizeof buffer, "<VALUE%d>%g</VALUE%d>", item, item * 3.14159 + group, item);
            text += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "</Readings><Label ENCODED=\"YES\">U3RhdGlvbg==</Label></Group%d>", group);
        text += buffer;
    }
    text += "</DOCUMENT>";
    return text;
}

namespace {

std::string SavedForm(const std::string& text)
{
    ComPtr<IQivXml2> object = MakeObject();
    {
        Bstr loaded = MakeBstr(text);
        Check(object->LoadXml(loaded.Get()), "LoadXml of the generated document");
    }
    Bstr saved;
    Check(object->GetXml(saved.Put()), "GetXml of the generated document");
    return ToWorkingString(saved.Get());
}

}  // namespace

std::string SavedPropertyDocument(size_t bytes)
{
    // The saved layout adds line breaks and indentation: a first pass tells
    // how much, and the second makes the saved text itself about the bytes asked for.
    const std::string probe = SavedForm(GeneratePropertyText(bytes / 8));
    // If the probe grows by 1.25, a request for 10 MB generates 8 MB of compact text. Below 8
    // bytes the divisor is 0 and the second pass holds no groups.
    const double growth = static_cast<double>(probe.size()) / static_cast<double>(bytes / 8);
    return SavedForm(GeneratePropertyText(static_cast<size_t>(static_cast<double>(bytes) / growth)));
}

}  // namespace qiv::bench
