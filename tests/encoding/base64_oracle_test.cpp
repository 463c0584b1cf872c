// Compares the codec with Python's base64 module, an implementation of its
// own, over many random inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "encoding/base64.h"
#include "support/temp_folder.h"

namespace {

// Reads one input per line as hex and writes its text in the component's
// alphabet, one per line.
constexpr const char* kOracleScript = R"(import base64, sys
with open(sys.argv[1]) as src, open(sys.argv[2], 'w') as dst:
    for line in src:
        data = bytes.fromhex(line.strip())
        dst.write(base64.b64encode(data, altchars=b'-/').decode('ascii') + '\n')
)";

// Runs an empty program through the shell with its output discarded; a status other than 0 means
// that there is no usable interpreter.
bool HavePython() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// Two digits per byte with the high half first, as bytes.fromhex reads them. An empty input
// becomes an empty line, which the script turns into an empty text line, so inputs and lines stay
// paired.
std::string Hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}

// 65 short lengths with 30 inputs each and 50 long inputs make 2000. The fixed seed makes them the
// same on each run.
std::vector<std::vector<unsigned char>> RandomInputs()
{
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::vector<unsigned char>> inputs;
    for (size_t length = 0; length <= 64; ++length) {  // every tail length, several times
        for (int repeat = 0; repeat < 30; ++repeat) {
            std::vector<unsigned char> input(length);
            for (auto& b : input) b = static_cast<unsigned char>(byte(random));
            inputs.push_back(std::move(input));
        }
    }
    std::uniform_int_distribution<size_t> longLength(65, 4096);
    for (int repeat = 0; repeat < 50; ++repeat) {
        std::vector<unsigned char> input(longLength(random));
        for (auto& b : input) b = static_cast<unsigned char>(byte(random));
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// The oracle's text with whitespace sprinkled between its characters, which
// the decoder must skip.
std::string Sprinkle(const std::string& text, std::mt19937& random)
{
    static const char blanks[] = " \t\n\r\v\f";
    std::uniform_int_distribution<int> chance(0, 7);
    std::string result;
    for (char c : text) {
        // About one character in eight gets a blank before it. The draws 6 and 7 wrap round to
        // space and tab, which keeps the index off the terminator of blanks.
        if (chance(random) == 0) result += blanks[chance(random) % 6];
        result += c;
    }
    if (chance(random) == 0) result += '\n';
    return result;
}

TEST(Base64Oracle, AgreesWithPythonOnRandomInputs)
{
    // A machine without the interpreter can't give a reference, so the test is skipped there
    // instead of failing.
    if (!HavePython()) GTEST_SKIP() << "python3 is not available";

    const auto inputs = RandomInputs();
    qiv::test::TempFolder scratch;
    std::string hexLines;
    for (const auto& input : inputs) hexLines += Hex(input) + '\n';
    qiv::test::WriteWholeFile(scratch.File("oracle.py"), kOracleScript);
    qiv::test::WriteWholeFile(scratch.File("inputs.txt"), hexLines);
    // The quotes keep a path with spaces together as one shell argument. The script takes the
    // input file first and the output file second.
    const std::string command = "python3 '" + scratch.File("oracle.py") + "' '" + scratch.File("inputs.txt") + "' '" +
                                scratch.File("texts.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream texts(scratch.File("texts.txt"));
    std::mt19937 random(7);
    size_t compared = 0;
    for (const auto& input : inputs) {
        std::string expected;
        // Results are matched by line order alone, so one line is read for each input before
        // anything is compared.
        ASSERT_TRUE(std::getline(texts, expected)) << "oracle gave fewer lines than inputs";
        const auto length = static_cast<uint32_t>(input.size());

        // The smallest capacity that works: a length of 4 gives 4 * 2 + 1 = 9. Any write past it
        // would also be past the vector.
        const uint32_t capacity = 4 * ((length + 2) / 3) + 1;
        std::vector<char> text(capacity);
        ASSERT_EQ(qiv::Base64Encode(input.data(), length, text.data(), capacity),
                  static_cast<int32_t>(expected.size()));
        ASSERT_EQ(std::string(text.data()), expected) << "input " << Hex(input);

        // Exact length for whole groups, one spare byte for a padded group.
        const uint32_t decodeCapacity = length + (length % 3 != 0 ? 1 : 0);
        // The extra byte keeps the vector from being empty for an empty input. Its data() could
        // then be null, and the decoder would count instead of decode.
        std::vector<unsigned char> bytes(decodeCapacity + 1, 0);
        const std::string sprinkled = Sprinkle(expected, random);
        ASSERT_EQ(qiv::Base64Decode(sprinkled.c_str(), bytes.data(), decodeCapacity), static_cast<int32_t>(length))
            << "text " << sprinkled;
        // Drops the spare bytes so that the comparison covers the decoded data alone.
        bytes.resize(length);
        ASSERT_EQ(bytes, input) << "text " << sprinkled;
        // Counting must skip the sprinkled blanks as well and reach the same length.
        ASSERT_EQ(qiv::Base64Decode(sprinkled.c_str(), nullptr, 0), static_cast<int32_t>(length));
        ++compared;
    }
    EXPECT_EQ(compared, inputs.size());
}

}  // namespace
