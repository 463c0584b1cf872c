#include "soak_model.h"

namespace qiv::test {

bool StoredEncoded(const std::string& value)
{
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return true;
    }
    return false;
}

}  // namespace qiv::test
