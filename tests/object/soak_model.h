// What the soak test expects the object's document to hold: scalar values
// at a fixed set of leaf paths and arrays under the root, each as the text
// the object stores, so that every read can be predicted.
#pragma once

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

}  // namespace qiv::test
