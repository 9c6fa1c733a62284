#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/MyFile.h"
#include "support/TempDir.h"

namespace {

struct Piece {
  int result;
  std::string text;
  bool operator==(const Piece& o) const { return result == o.result && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Piece& p) { return os << p.result << ":\"" << p.text << "\""; }

// Every ReadLine result until -1, the -1 included.
std::vector<Piece> ReadAll(const std::string& bytes, int len) {
  qvtest::TempDir dir;
  const std::string path = dir.file("log.txt");
  qvtest::WriteFileBytes(path, bytes);
  CMyFile file;
  EXPECT_TRUE(file.Open(path, qv::File::modeRead | qv::File::shareDenyNone));
  std::vector<char> buffer(static_cast<size_t>(len) + 1);
  std::vector<Piece> out;
  for (size_t guard = 0; guard <= bytes.size() + 2; ++guard) {
    const int n = file.ReadLine(buffer.data(), len);
    out.push_back({n, std::string(buffer.data())});
    if (n == -1) break;
  }
  return out;
}

}  // namespace

TEST(ReadLine, TableOfFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    int len;
    std::vector<Piece> pieces;
  } cases[] = {
      {"CR LF ends a line, a last line without one still comes back", "AB\r\nCD", 80, {{2, "AB"}, {2, "CD"}, {-1, ""}}},
      {"a long line comes in pieces of len", "0123456789\r\n", 4, {{4, "0123"}, {4, "4567"}, {2, "89"}, {-1, ""}}},
      {"a line of exactly len leaves its line end for an empty piece",
       "ABCD\nE",
       4,
       {{4, "ABCD"}, {0, ""}, {1, "E"}, {-1, ""}}},
      {"NUL comes back as a blank", std::string("A\0B\r\n", 5), 80, {{3, "A B"}, {-1, ""}}},
      {"a lone CR is dropped", "A\rB\n", 80, {{2, "AB"}, {-1, ""}}},
      {"LF alone ends a line", "A\nB\n", 80, {{1, "A"}, {1, "B"}, {-1, ""}}},
      {"a file of line feeds gives empty lines", "\n\n\n", 80, {{0, ""}, {0, ""}, {0, ""}, {-1, ""}}},
      {"an empty file gives -1 at once", "", 80, {{-1, ""}}},
      {"a CR after the last line end is not a line", "A\r\n\r", 80, {{1, "A"}, {-1, ""}}},
      {"CRs do not count against len", "A\r\r\rB\r\n", 2, {{2, "AB"}, {0, ""}, {-1, ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.bytes, c.len), c.pieces) << c.name;
}

TEST(ReadLine, LinesAcrossTheBufferBoundaryComeBackWhole) {
  // Lines of 97 bytes plus CR LF never line up with the 50,000-byte buffer.
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    std::string line(97, static_cast<char>('a' + i % 26));
    line.replace(0, std::to_string(i).size(), std::to_string(i));
    lines.push_back(line);
    bytes += line + "\r\n";
  }
  std::vector<Piece> pieces = ReadAll(bytes, 200);
  ASSERT_EQ(pieces.size(), lines.size() + 1);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(pieces[i], (Piece{97, lines[i]})) << i;
}

TEST(MyFile, RawReadsBypassTheBufferAndCloseResetsIt) {
  qvtest::TempDir dir;
  const std::string path = dir.file("f.txt");
  qvtest::WriteFileBytes(path, "L1\r\nL2\r\nL3\r\n");
  CMyFile file;
  ASSERT_TRUE(file.Open(path, qv::File::modeRead | qv::File::shareDenyNone));
  char buffer[16];
  EXPECT_EQ(file.ReadLine(buffer, 15), 2);
  EXPECT_EQ(file.m_nBufCount, 12);
  EXPECT_EQ(file.m_nBufPos, 4);
  // The whole file is in the buffer, so a raw read finds nothing left.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  file.Close();
  EXPECT_EQ(file.m_nBufCount, 0);
  EXPECT_EQ(file.m_nBufPos, 0);
  ASSERT_TRUE(file.Open(path, qv::File::modeRead | qv::File::shareDenyNone));
  EXPECT_EQ(file.ReadLine(buffer, 15), 2);
  EXPECT_STREQ(buffer, "L1");
}
