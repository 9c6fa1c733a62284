// The shared dialogue helpers: the column writer, the clock's date styles and
// the text-entry mode.
#include <gtest/gtest.h>

#include "ScriptedClient.h"
#include "TestSupport.h"
#include "nifsim/ColumnWriter.h"
#include "nifsim/Session.h"
#include "nifsim/TextEntry.h"

namespace nifsim::test {
namespace {

// Columns count bytes, not characters, and a Japanese character takes two of them. Each row builds
// its writer in the table, so the loop has just the finished line to compare.
TEST(ColumnWriter, PlacesFieldsAtByteColumnsWithoutCuttingAPair) {
  struct Row {
    const char* name;
    ColumnWriter w;
    std::string expected;
  };
  // In the second row three pairs make 6 bytes and the limit is 5: two pairs fit, 4 bytes, and a
  // blank fills up to column 5. In the third, number(3, 42, 5) uses columns 3 to 7, so 42 has
  // three blanks of padding behind the three that lead up to the column.
  Row rows[] = {
      {"pads_with_blanks_up_to_the_column", ColumnWriter().put(0, "A").put(5, "B"), "A    B"},
      {"a_cut_stops_before_a_pair_that_does_not_fit", ColumnWriter().put(0, S("あいう"), 5).put(5, "|"),
       S("あい") + " |"},
      {"right_aligned_numbers", ColumnWriter().number(3, 42, 5).put(8, "x"), "      42x"},
      {"a_line_past_the_column_continues_right_behind", ColumnWriter().put(0, "ABCDEF").put(3, "G"), "ABCDEFG"},
      {"pad_to_a_minimum_length", ColumnWriter().put(0, "A").padTo(4), "A   "},
  };
  for (const auto& r : rows) EXPECT_EQ(r.w.line(), r.expected) << r.name;
  // A dangling lead byte that fits stays: a fixture may want malformed text on the wire.
  EXPECT_EQ(ColumnWriter::Cut(std::string("AB\x82", 3), 3), std::string("AB\x82", 3));
}

TEST(Clock, PrintsBothDateStylesAndMovesAcrossMonthEnds) {
  DateTime t{1997, 4, 30, 23, 59, 30};
  EXPECT_EQ(Clock::Format(t, DateStyle::Long), "1997/04/30 23:59:30");
  EXPECT_EQ(Clock::Format(t, DateStyle::Short), "97/04/30 23:59");
  // 23:59:30 plus 45 seconds passes midnight by 15 seconds, and April has 30 days, so day, month
  // and time all change.
  EXPECT_EQ(Clock::AddSeconds(t, 45), (DateTime{1997, 5, 1, 0, 0, 15}));
  EXPECT_EQ(Clock::SecondsBetween(t, Clock::AddSeconds(t, 86400 * 3)), 86400 * 3);
  // 1997 was no leap year, yet February 29 is read, and the absent seconds become 0. A month of 13
  // is still refused.
  EXPECT_EQ(Clock::Parse("1997/02/29 10:00"), (DateTime{1997, 2, 29, 10, 0, 0})) << "read as given, not checked";
  EXPECT_FALSE(Clock::Parse("1997/13/01 00:00:00"));
}

// A channel fed from a string, for driving a session without a socket.
class MemoryChannel : public Channel {
 public:
  explicit MemoryChannel(std::string input) : input_(std::move(input)) {}
  // Hands over the whole input at the first call and reports Closed from then on, so a dialogue
  // that reads past its script ends instead of waiting. The deadline is not used.
  ReadStatus read(std::string& out, SteadyClock::time_point) override {
    if (input_.empty()) return ReadStatus::Closed;
    out += input_;
    input_.clear();
    return ReadStatus::Data;
  }
  bool write(std::string_view data, bool) override {
    written += data;
    return true;
  }
  void close() override {}
  bool isOpen() const override { return true; }
  void wake() override {}
  std::string written;

 private:
  std::string input_;
};

TEST(TextEntry, TakesHeaderLinesThenBodyUntilPostOrAbandon) {
  struct Row {
    const char* name;
    std::string input;
    bool posted;
    std::string subject, from, re;
    std::vector<std::string> body;
  };
  // RE: is a header while the headers last; after the first body line the same prefix is plain
  // text, so the first row has two body lines. The end commands work in either case, and an
  // abandoned entry still returns the lines it had read.
  const Row rows[] = {
      {"headers_then_body_then_post",
       S("SUB:件名\rRE:12\rFROM:送り主\r本文一\rRE:本文\r/POST\r"),
       true,
       S("件名"),
       S("送り主"),
       "12",
       {S("本文一"), S("RE:本文")}},
      {"abandoned_with_e", "text\r/e\r", false, "", "", "", {"text"}},
      {"an_empty_post", "/post\r", true, "", "", "", {}},
  };
  for (const auto& r : rows) {
    // Each row gets a fresh host, channel, wire and session, so no row sees input or state from
    // the one before. The order of these declarations matters: each object is built from those
    // above it and is destroyed before them.
    HostState host(World{}, std::chrono::seconds(5));
    MemoryChannel ch(r.input);
    Wire wire(ch, host.transcript(), host.faults(), host.lifetime(), 1);
    Session s(host, wire, false);
    TextEntry::Result got = TextEntry::Read(s);
    EXPECT_EQ(got.posted, r.posted) << r.name;
    EXPECT_EQ(got.subject, r.subject) << r.name;
    EXPECT_EQ(got.from, r.from) << r.name;
    EXPECT_EQ(got.re, r.re) << r.name;
    EXPECT_EQ(got.lines, r.body) << r.name;
  }
}

}  // namespace
}  // namespace nifsim::test
