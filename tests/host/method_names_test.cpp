// The suggestion for a misspelt method name: the closest name within a few
// edits, a swapped pair of letters counting as one, letter case ignored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/method_names.h"

namespace {

const std::vector<std::string> kNames = {"GetCount", "GetLong",      "GetLongArray", "GetString", "SetCount",
                                         "SetLong",  "SetLongArray", "SetString",    "Reset"};

struct Misspelling {
    const char* written;
    const char* suggested;  // empty: no suggestion
};

std::ostream& operator<<(std::ostream& os, const Misspelling& m) { return os << m.written; }

class ClosestMethod : public ::testing::TestWithParam<Misspelling> {};

TEST_P(ClosestMethod, IsSuggested)
{
    EXPECT_EQ(qivhost::ClosestName(GetParam().written, kNames), GetParam().suggested);
}

INSTANTIATE_TEST_SUITE_P(Names, ClosestMethod,
                         ::testing::Values(Misspelling{"SetLnog", "SetLong"},            // swapped pair
                                           Misspelling{"setlong", "SetLong"},            // case only
                                           Misspelling{"SetLon", "SetLong"},             // one missing
                                           Misspelling{"SetLongg", "SetLong"},           // one extra
                                           Misspelling{"SetLongArrya", "SetLongArray"},  // not SetLong
                                           Misspelling{"GetStrnig", "GetString"}, Misspelling{"Rset", "Reset"},
                                           Misspelling{"Frobnicate", ""},  // nothing near
                                           Misspelling{"Sxx", ""}));

}  // namespace
