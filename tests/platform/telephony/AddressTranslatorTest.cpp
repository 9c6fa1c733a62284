/*
 * Tests the step from a canonical phone number, "+code (area) number", to the digits a modem
 * should dial from a given location. The location says which country and area the caller is in,
 * and the country table supplies the prefixes to put in front. One table-driven test covers good
 * numbers, another covers malformed ones, and the last covers locations that cannot be used.
 */
#include "platform/telephony/AddressTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/telephony/TelephonyApi.h"

namespace {

using qv::AddressTranslator;
using qv::TelephonyCountry;
using qv::TelephonyLocation;
using qv::Translation;

// The last two fields are the international prefix and the trunk prefix. Country 61 is left out on
// purpose of the cases below, which dial it as a country unknown to the table.
const std::vector<TelephonyCountry> kCountries = {
    {81, 81, "Japan", "010", "0"},
    {1, 1, "USA", "011", "1"},
    {44, 44, "UK", "00", "0"},
};

// A caller in country 81, area 3, the fixed starting point of the cases; the optional prefix is
// what must be dialled first to get an outside line.
TelephonyLocation Tokyo(const std::string& prefix = "") {
  TelephonyLocation l;
  l.id = 1;
  l.countryId = 81;
  l.areaCode = "3";
  l.outsidePrefix = prefix;
  return l;
}

TEST(AddressTranslator, DialableNumberFromTheLocation) {
  struct Case {
    const char* fault;
    const char* address;
    TelephonyLocation here;
    const char* dialable;
    DWORD results;
  };
  // The expected digits are built from left to right. For "+44 (20) 7946 0000" they are 010 from
  // the caller's own country row, then 44, 20 and 79460000. For area 6 in the same country they
  // are the trunk 0, then 6 and the number, with "0," in front if the location has that prefix.
  const Case cases[] = {
      {"the same area dials the number alone", "+81 (3) 5555-1234", Tokyo(), "55551234", qv::LINETRANSLATERESULT_LOCAL},
      {"no area code dials the number alone", "+81 5555", Tokyo(), "5555", qv::LINETRANSLATERESULT_LOCAL},
      {"another area takes the trunk prefix", "+81 (6) 1234 5678", Tokyo(), "0612345678",
       qv::LINETRANSLATERESULT_LONGDISTANCE},
      {"an area written with its trunk zero is the same area", "+81 (03) 1234", Tokyo(), "1234",
       qv::LINETRANSLATERESULT_LOCAL},
      {"an area written with its trunk zero gets one zero, not two", "+81 (06) 1234", Tokyo(), "061234",
       qv::LINETRANSLATERESULT_LONGDISTANCE},
      {"another country takes the international prefix and the code", "+44 (20) 7946 0000", Tokyo(), "010442079460000",
       qv::LINETRANSLATERESULT_INTERNATIONAL},
      {"the outside-line prefix comes first", "+81 (6) 1234", Tokyo("0,"), "0,061234",
       qv::LINETRANSLATERESULT_LONGDISTANCE},
      {"a country missing from the table is still dialled abroad", "+61 (2) 9999", Tokyo(), "0106129999",
       qv::LINETRANSLATERESULT_INTERNATIONAL},
  };
  for (const Case& c : cases) {
    Translation t;
    ASSERT_EQ(AddressTranslator::Translate(c.address, &c.here, kCountries, &t), 0) << c.fault;
    EXPECT_EQ(t.dialable, c.dialable) << c.fault;
    // The number shown to the user is the same text as the number dialled.
    EXPECT_EQ(t.displayable, t.dialable) << c.fault;
    EXPECT_EQ(t.results, c.results) << c.fault;
  }
}

TEST(AddressTranslator, AnythingElseIsNoAddress) {
  // Each entry breaks one rule of the canonical form. Control characters and ";" matter most,
  // because the result goes into a modem command line.
  const char* bad[] = {
      "",                   // an empty phone number gives an empty canonical number
      "0312345678",         // not canonical
      "+ 81 1234",          // no code
      "+081 1234",          // a code cannot start with 0
      "+81234 1234",        // a code of five digits
      "+81",                // no number
      "+81 (3)",            // an area but no number
      "+81 (3 1234",        // no ")"
      "+81 (3a) 1234",      // letters in the area
      "+81 (3) 12;34",      // ";" would leave the modem in command mode
      "+81 (3) 1234\rATZ",  // a CR would start another command
      "+81 (3) ---",        // no digit at all
      "+81(3) 1234",        // no blank after the code
  };
  // The location is a good one, so the error can come only from the address.
  TelephonyLocation here = Tokyo();
  for (const char* a : bad) {
    Translation t;
    EXPECT_EQ(AddressTranslator::Translate(a, &here, kCountries, &t), qv::LINEERR_INVALADDRESS) << '"' << a << '"';
  }
}

TEST(AddressTranslator, NoUsableLocation) {
  Translation t;
  // The address is valid in both checks here, so the error must come from the location: first none
  // at all, then one whose country is unknown.
  EXPECT_EQ(AddressTranslator::Translate("+81 1234", nullptr, kCountries, &t), qv::LINEERR_INVALLOCATION);
  TelephonyLocation nowhere = Tokyo();
  // The caller's own country must be in the table, since its row supplies the prefixes. A missing
  // destination country is accepted, as the +61 case shows.
  nowhere.countryId = 999;
  EXPECT_EQ(AddressTranslator::Translate("+81 1234", &nowhere, kCountries, &t), qv::LINEERR_INVALLOCATION)
      << "a location naming a country the table lacks";
}

}  // namespace
