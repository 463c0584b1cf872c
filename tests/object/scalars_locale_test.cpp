// Stored numbers must not follow the host's locale: a process that switches
// to a locale with a decimal comma still writes and reads "1.500000".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "paths_tree_outline.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

bool DecimalPointIsComma()
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
}

// Switches the whole process to a decimal-comma locale for its lifetime:
// one the system has, or else one compiled into a temporary folder with
// localedef. Active() tells whether either worked.
class CommaLocale {
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && DecimalPointIsComma()) return;
        }
        const std::string target = m_folder.File("de_DE.UTF-8");
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        ::setenv("LOCPATH", m_folder.Path().c_str(), 1);
        m_setLocPath = true;
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") || !DecimalPointIsComma()) Restore();
    }
    ~CommaLocale() { Restore(); }
    bool Active() const { return DecimalPointIsComma(); }

private:
    void Restore()
    {
        std::setlocale(LC_ALL, "C");
        if (m_setLocPath) ::unsetenv("LOCPATH");
        m_setLocPath = false;
    }
    TempFolder m_folder;
    bool m_setLocPath = false;
};

TEST(ScalarLocale, NumbersKeepTheDecimalPointUnderACommaLocale)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    CommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no decimal-comma locale on this machine, and localedef could not make one";

    Bstr path = MakeBstr(std::string("N"));
    ASSERT_EQ(object->SetDouble(path.Get(), 1.5), S_OK);
    Bstr text;
    ASSERT_EQ(object->GetString(path.Get(), text.Put()), S_FALSE);
    EXPECT_EQ(ToWorkingString(text.Get()), "1.500000");
    DOUBLE d = 0;
    EXPECT_EQ(object->GetDouble(path.Get(), &d), S_OK);
    EXPECT_EQ(d, 1.5);

    ASSERT_EQ(object->SetFloat(path.Get(), -2.25f), S_OK);
    FLOAT f = 0;
    EXPECT_EQ(object->GetFloat(path.Get(), &f), S_OK);
    EXPECT_EQ(f, -2.25f);

    ASSERT_EQ(object->SetLong(path.Get(), -1234567), S_OK);
    ASSERT_EQ(object->GetString(path.Get(), text.Put()), S_FALSE);
    EXPECT_EQ(ToWorkingString(text.Get()), "-1234567");
}

}  // namespace
}  // namespace qiv::test
