// The text sender's pieces and its release by the host's LFs.
#include <gtest/gtest.h>

#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "textview/core/TextSender.h"

namespace {

// Keeps only the latest progress report but counts the closings and read errors, so a test can
// tell a single notice from a repeated one.
struct Recorder final : TextSendView {
  void ShowProgress(const std::string& l, uint64_t t, uint64_t p, int pc, bool) override {
    label = l;
    total = t;
    position = p;
    percent = pc;
  }
  void OnClosed() override { ++closed; }
  void OnReadError() override { ++readErrors; }
  std::string label;
  uint64_t total = 0, position = 0;
  // Starts below any real percentage, so a view that was told nothing differs from one told 0.
  int percent = -1;
  int closed = 0;
  int readErrors = 0;
};

// A source that gives its bytes, then fails to read.
class FailingSource final : public std::istream {
 public:
  // The base class is built before buf_, so it starts with no buffer, which marks the stream as
  // bad. Setting the buffer in the body also clears that state; without it the first read would
  // fail at once.
  explicit FailingSource(std::string bytes) : std::istream(nullptr), buf_(std::move(bytes)) { rdbuf(&buf_); }

 private:
  struct Buf final : std::streambuf {
    // The read pointers point into this object's own bytes, so the string must be in place before
    // setg runs and must not change or move afterwards.
    explicit Buf(std::string b) : bytes(std::move(b)) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
    // Called once the given bytes are used up. The standard input functions catch the exception
    // and set badbit, which lets a reader tell a failed read from a plain end of file.
    int_type underflow() override { throw std::ios_base::failure("read error"); }
    std::string bytes;
  } buf_;
};

// Pulls the pieces directly until GetNextPiece returns false, so no host reply is needed and the
// send callback plays no part in the result.
std::vector<std::string> Pieces(const std::string& text) {
  CTextSender sender(
      EditorSettings{}, [](const char*, int) { return true; }, nullptr);
  sender.OpenText(text, "");
  std::vector<std::string> pieces;
  std::string piece;
  while (sender.GetNextPiece(&piece)) pieces.push_back(piece);
  return pieces;
}

}  // namespace

// CRLF, a lone LF and a lone CR each end a line, and each piece ends in one CR, even the last line
// without a line end. Lines are cut at 70 columns, so 100 letters give pieces of 70 and 30. In the
// NUL case the NUL takes column 1, the first tab fills 2 to 7 and the second fills 9 to 15, which
// makes 18 bytes with the CR.
TEST(TextSender, PiecesByLineEndsWidthAndTabs) {
  const std::string hundred(100, 'a');
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one\r", "two\r"}},
      {"one\ntwo\rthree", {"one\r", "two\r", "three\r"}},
      {"\n\n", {"\r", "\r"}},
      {"", {}},
      {"a\tb\n", {"a       b\r"}},
      {hundred + "\n", {std::string(70, 'a') + "\r", std::string(30, 'a') + "\r"}},
      {std::string("x\0y\n", 4), {std::string("x\0y\r", 4)}},
      // A NUL keeps the rest of a piece with tabs, and its column.
      {std::string("a\0\tb\tc\n", 7), {std::string("a\0      b       c\r", 18)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.text.size();
  // A pair is never cut at the width.
  const std::string pairs = std::string(69, 'a') + "\x82\xa0" + "b\n";
  // The pair would take columns 70 and 71, right across the width. The byte before the final CR is
  // checked, because a cut pair would leave its lead byte there. Each piece here has at least two
  // bytes, which the index needs.
  for (const std::string& piece : Pieces(pairs)) EXPECT_NE(piece[piece.size() - 2], '\x82');
}

// SendNextPiece starts the exchange by hand; from then on an LF in the received text releases one
// more piece, and the LF after the last piece closes the sender.
TEST(TextSender, EachLfSendsTheNextPieceAndTheEndCloses) {
  qvtest::TempDir dir;
  const std::string path = dir.path() + "/memo.txt";
  // The temporary stream is destroyed at the end of this statement, so the file is complete on
  // disk before it is opened. Binary mode keeps the CRLFs as written.
  std::ofstream(path, std::ios::binary) << "first\r\nsecond\r\n";
  std::vector<std::string> sent;
  Recorder view;
  CTextSender sender(
      EditorSettings{},
      [&](const char* d, int n) {
        // The piece is copied by its length, as it may hold NUL bytes.
        sent.emplace_back(d, n);
        return true;
      },
      &view);
  ASSERT_TRUE(sender.OpenFile(path));
  sender.SendNextPiece();
  EXPECT_EQ(sent, (std::vector<std::string>{"first\r"}));
  sender.OnReceivedText("first\r", 6);
  EXPECT_EQ(sent.size(), 1u) << "no LF yet";
  sender.OnReceivedText("\n", 1);
  EXPECT_EQ(sent.back(), "second\r");
  // The position counts bytes of the file, not bytes sent: "first\r\n" is 7 bytes although its
  // piece has 6. The second piece, sent but not yet answered, is not counted.
  EXPECT_EQ(view.position, 7u);
  sender.OnReceivedText("second\r\n", 8);
  EXPECT_TRUE(sender.IsClosed());
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(view.percent, 100);
  EXPECT_EQ(view.label, "memo.txt");
  EXPECT_FALSE(CTextSender(EditorSettings{}, nullptr, nullptr).OpenFile(dir.path())) << "a folder";
  EXPECT_FALSE(CTextSender(EditorSettings{}, nullptr, nullptr).OpenFile(dir.path() + "/none"));
}

TEST(TextSender, AFailedSendStopsAndCancelCloses) {
  int sends = 0;
  Recorder view;
  CTextSender sender(
      EditorSettings{},
      [&](const char*, int) {
        ++sends;
        return false;
      },
      &view);
  sender.OpenText("a\nb\n", "x");
  sender.SendNextPiece();
  // Two LFs would release two more pieces if the sender were still going; the count of one shows
  // that the failure stopped it.
  sender.OnReceivedText("\n\n", 2);
  EXPECT_EQ(sends, 1);
  EXPECT_FALSE(sender.IsClosed()) << "the window stays";
  sender.Cancel();
  EXPECT_TRUE(sender.IsClosed());
  // An empty text closes at once.
  Recorder empty;
  CTextSender none(
      EditorSettings{}, [](const char*, int) { return true; }, &empty);
  none.OpenText("", "x");
  // With no piece to send, the first request already ends the sending and tells the view.
  none.SendNextPiece();
  EXPECT_EQ(empty.closed, 1);
}

TEST(TextSender, AReadErrorIsToldAndEndsTheSend) {
  std::vector<std::string> sent;
  Recorder view;
  CTextSender sender(
      EditorSettings{},
      [&](const char* d, int n) {
        sent.emplace_back(d, n);
        return true;
      },
      &view);
  // The stated size is larger than the ten bytes the source holds. The first line can be read
  // whole; the second breaks off after "sec".
  sender.OpenStream(std::make_unique<FailingSource>("first\r\nsec"), 100, "gone.txt");
  sender.SendNextPiece();
  // The fault lies behind the first line and has not been met yet, which shows that reading the
  // next line waits for the host's LF.
  EXPECT_EQ(view.readErrors, 0);
  sender.OnReceivedText("\n", 1);
  EXPECT_EQ(view.readErrors, 1);
  EXPECT_TRUE(sender.IsCancelled());
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(sent, (std::vector<std::string>{"first\r"})) << "the cut line is not sent";
}
