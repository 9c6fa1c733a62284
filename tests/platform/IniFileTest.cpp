// The profile reader: names without case, first occurrence, cut values,
// defaults, bytes kept, missing files.
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// One look-up in an INI text given as a string. The fault text says which rule broke when the
// check fails, and expected is "dflt" wherever the look-up should find nothing, because the test
// passes that as the default.
struct IniCase {
  const char* fault;
  const char* text;
  const char* section;
  const char* key;
  std::string expected;
};

class IniLookUp : public ::testing::TestWithParam<IniCase> {};

// Parses from memory, so no case depends on a file. The default differs from "", which lets the
// empty-value case show that the key was found.
TEST_P(IniLookUp, GivesTheValueOrTheDefault) {
  const IniCase& c = GetParam();
  qv::IniFile ini;
  ini.Parse(c.text);
  EXPECT_EQ(ini.GetString(c.section, c.key, "dflt"), c.expected) << c.fault;
}

// Test names may hold only letters, digits and underscores, so cases are named by index, as in
// case0, and the readable text stays in fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookUp,
    ::testing::Values(IniCase{"section and key names ignore case", "[NAME]\r\nKey=v\r\n", "name", "KEY", "v"},
                      IniCase{"a key twice in one section counts where it first stands", "[s]\nk=first\nk=second\n",
                              "s", "k", "first"},
                      IniCase{"a section given twice adds to the first", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", "s", "c",
                              "3"},
                      IniCase{"a missing key gives the default", "[s]\na=1\n", "s", "b", "dflt"},
                      IniCase{"a missing section gives the default", "[s]\na=1\n", "t", "a", "dflt"},
                      IniCase{"a line without = is skipped", "[s]\nnothing here\na=1\n", "s", "nothing here", "dflt"},
                      IniCase{"keys before any section belong to none", "a=1\n[s]\n", "s", "a", "dflt"},
                      IniCase{"blanks around key and value are dropped", "[s]\n  a  =  x y  \n", "s", "a", "x y"},
                      IniCase{"an empty value is a value", "[s]\na=\n", "s", "a", ""},
                      IniCase{"CP932 bytes are kept", "[s]\na=\x94\xc4\x97\x70 \x83\x82\x83\x66\x83\x80\n", "s", "a",
                              "\x94\xc4\x97\x70 \x83\x82\x83\x66\x83\x80"},
                      IniCase{"a comment line is no key", "[s]\n;a=1\n", "s", ";a", "dflt"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(IniFile, ValuesAreCutToTheBuffer) {
  qv::IniFile ini;
  ini.Parse("[s]\nlong=" + std::string(400, 'x') + "\n");
  EXPECT_EQ(ini.GetString("s", "long").size(), 255u) << "256 bytes with the NUL";
  // The size counts the terminating NUL, so 5 leaves room for four characters.
  EXPECT_EQ(ini.GetString("s", "long", {}, 5), "xxxx");
  EXPECT_EQ(ini.GetString("s", "none", std::string(300, 'd')).size(), 255u) << "the default is cut as well";
}

TEST(IniFile, AMissingFileHoldsNothing) {
  qvtest::TempDir dir;
  qv::IniFile ini;
  // A failed load leaves an object that can still be asked: Has answers false and GetString gives
  // the default. The same object then loads a real file below.
  EXPECT_FALSE(ini.Load(dir.file("MODEMDAT.INI")));
  EXPECT_FALSE(ini.Has("Name", "0"));
  EXPECT_EQ(ini.GetString("Name", "0", "x"), "x");
  qvtest::WriteFileBytes(dir.file("M.INI"), "[Name]\r\n0=Others\r\n");
  EXPECT_TRUE(ini.Load(dir.file("M.INI")));
  EXPECT_EQ(ini.GetString("name", "0"), "Others");
}

}  // namespace
