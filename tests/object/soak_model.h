// What the soak test expects the object's document to hold: scalar values
// at a fixed set of leaf paths and arrays under the root, each as the text
// the object stores, so that every read can be predicted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

struct ModelValue {
    std::string text;      // what GetString gives
    bool encoded = false;  // stored as base64 with the marker
};

struct ModelArray {
    std::vector<std::string> items;  // item texts, "" for items never written
};

// Keys are lower-cased: names match without regard to case.
class DocumentModel {
public:
    void Clear()
    {
        m_values.clear();
        m_arrays.clear();
    }

    std::map<std::string, ModelValue>& Values() { return m_values; }
    std::map<std::string, ModelArray>& Arrays() { return m_arrays; }
    const std::map<std::string, ModelValue>& Values() const { return m_values; }
    const std::map<std::string, ModelArray>& Arrays() const { return m_arrays; }

private:
    std::map<std::string, ModelValue> m_values;
    std::map<std::string, ModelArray> m_arrays;
};

// Whether a string value is stored base64-encoded: it holds a byte outside
// the printable range 0x20 to 0x7E.
bool StoredEncoded(const std::string& value);

// What an item text is to a numeric getter of 32-bit integers. The model is
// sure of decimal integers ("-" and digits: a number when in range, none
// when not) and of text that no number can be (no digit, or a character that
// no number text holds). Blanks around a number, a plus sign, a fraction or
// an exponent are read as the automation runtime's conversion reads them:
// its own tests fix what it accepts.
enum class IntegerText { Number, NoNumber, ConversionDecides };
IntegerText ReadIntegerText(const std::string& text, std::int32_t& value);

}  // namespace qiv::test
