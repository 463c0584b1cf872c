/*
 * Makes a uniquely named folder, removes its tree on destruction, and reads and writes whole files
 * in binary mode.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qiv::test {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qivtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real folder name.
    if (mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing
    // from the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::File(const std::string& name) const { return m_path + "/" + name; }

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace qiv::test
