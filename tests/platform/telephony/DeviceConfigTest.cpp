/*
 * Tests the text form of a modem's settings: a header line, then key=value lines. Parse turns a
 * blob into a DeviceConfig or gives nothing and a ConfigFault, and Format writes the text back.
 * The tests cover the round trip, the stored form with a trailing NUL, and a table of damaged
 * blobs with the fault each must give.
 */
#include "platform/telephony/DeviceConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::ConfigFault;
using qv::DeviceConfig;
using qv::FlowControl;

// The keys stand in the order Format writes them, which the byte-exact comparison below depends
// on.
const std::string kGood = "quorvel-modem-config 1\nline=3\nspeed=57600\nflow=xonxoff\ninit=ATZ&F\nspeaker=0\n";

TEST(DeviceConfig, ParsesWhatItFormats) {
  auto c = DeviceConfig::Parse(kGood.data(), kGood.size());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->permanentLineId, 3u);
  EXPECT_EQ(c->speed, 57600u);
  EXPECT_EQ(c->flow, FlowControl::xonxoff);
  EXPECT_EQ(c->init, "ATZ&F");
  EXPECT_EQ(c->speaker, 0);
  EXPECT_EQ(c->Format(), kGood) << "the text form is byte-exact";

  DeviceConfig d;
  d.permanentLineId = 9;
  // An empty init is still written as "init=", while a speaker mode that was not set leaves out
  // its line. Speed and flow show their defaults, 38400 and hardware.
  d.init = "";
  std::string text = d.Format();
  EXPECT_EQ(text, "quorvel-modem-config 1\nline=9\nspeed=38400\nflow=hardware\ninit=\n");
  // Parsing the text must give an equal object, so the missing speaker line has to come back as
  // not set.
  EXPECT_EQ(DeviceConfig::Parse(text.data(), text.size()), d);
}

TEST(DeviceConfig, StoredCopyWithItsNulIsAccepted) {
  // The program stores size + 1 bytes.
  std::string stored = kGood + '\0';
  // One NUL at the very end is accepted; a NUL inside a line is refused, as the table below
  // checks.
  EXPECT_TRUE(DeviceConfig::Parse(stored.data(), stored.size()));
}

TEST(DeviceConfig, RefusesDamagedBlobs) {
  struct Case {
    const char* fault;
    std::string blob;
    ConfigFault expected;
  };
  // The cases that start with this good header get past the header check, so the fault they report
  // comes from what follows it.
  const std::string head = "quorvel-modem-config 1\n";
  // Some cases sit just past a limit: 4294967296 is one more than 32 bits hold, and "AT" with 125
  // letters is 127 bytes against a limit of 126. The last case also has a line without "=", yet
  // must give tooLarge, so the size has to be checked before the lines.
  const Case cases[] = {
      {"an empty blob", "", ConfigFault::badHeader},
      {"a foreign header", "quorvel-modem-config 2\nline=1\nspeed=9600\nflow=none\n", ConfigFault::badHeader},
      {"a blob of another program", std::string("\x01\x00\x00\x00\x80\x25", 6), ConfigFault::badHeader},
      {"a CR inside the init string would start a second command",
       head + "line=1\nspeed=9600\nflow=none\ninit=ATZ\rATH\n", ConfigFault::badLine},
      {"a NUL inside", head + "line=1" + '\0' + "\nspeed=9600\nflow=none\n", ConfigFault::badLine},
      {"an empty line", head + "line=1\n\nspeed=9600\nflow=none\n", ConfigFault::badLine},
      {"an unknown key", head + "line=1\nspeed=9600\nflow=none\nparity=even\n", ConfigFault::unknownKey},
      {"a key given twice", head + "line=1\nline=2\nspeed=9600\nflow=none\n", ConfigFault::duplicateKey},
      {"a speed the tty cannot take", head + "line=1\nspeed=12345\nflow=none\n", ConfigFault::badValue},
      {"a speed with a sign", head + "line=1\nspeed=+9600\nflow=none\n", ConfigFault::badValue},
      {"a line id past 32 bits", head + "line=4294967296\nspeed=9600\nflow=none\n", ConfigFault::badValue},
      {"line id 0 names no device", head + "line=0\nspeed=9600\nflow=none\n", ConfigFault::badValue},
      {"an unknown flow", head + "line=1\nspeed=9600\nflow=rts\n", ConfigFault::badValue},
      {"an init string that is not a command", head + "line=1\nspeed=9600\nflow=none\ninit=Z\n", ConfigFault::badValue},
      {"an init string past 126 bytes", head + "line=1\nspeed=9600\nflow=none\ninit=AT" + std::string(125, 'Z') + "\n",
       ConfigFault::badValue},
      {"a speaker mode of two digits", head + "line=1\nspeed=9600\nflow=none\nspeaker=10\n", ConfigFault::badValue},
      {"no flow", head + "line=1\nspeed=9600\n", ConfigFault::missingKey},
      {"a blob past the size limit", head + "line=1\nspeed=9600\nflow=none\ninit=\n" + std::string(1100, 'x'),
       ConfigFault::tooLarge},
  };
  for (const Case& c : cases) {
    // Starting from none shows that Parse itself set the fault, and that no value is left over
    // from the case before.
    ConfigFault f = ConfigFault::none;
    EXPECT_FALSE(DeviceConfig::Parse(c.blob.data(), c.blob.size(), &f)) << c.fault;
    EXPECT_EQ(f, c.expected) << c.fault;
  }
}

}  // namespace
