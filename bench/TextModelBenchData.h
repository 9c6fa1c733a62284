// Generated CP932 paragraphs for the text-model benches: kanji, kana,
// half-width kana, ASCII words, tabs, tags and kinsoku characters, from a
// fixed seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "store/EditorSettings.h"

namespace textbench {

inline const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = {
      "\x93\xfa\x96\x7b\x8c\xea",  // 日本語
      "\x95\x5c\x8e\xa6",          // 表示
      "\x82\xcd\x82\xa2\x81\x42",  // はい。
      "\x81\x75\x8c\xbe\x81\x76",  // 「言」
      "\x81\x41",                  // 、
      "\xb1\xb2\xb3\xb4",          // half-width kana
      "\xa1",                      // half-width 。
      "hello ",
      "world ",
      "NIFTY-Serve ",
      "quorvel ",
      "(^^) ",
      "\t",
      "\x01"
      "name\x02",
      "12345 ",
      ") ",
      "[note] ",
  };
  return pieces;
}

// A paragraph of about size bytes.
inline std::string MakeParagraph(std::mt19937& rng, size_t size) {
  const auto& pieces = Pieces();
  std::string s;
  while (s.size() < size) s += pieces[rng() % pieces.size()];
  // Keep within the paragraph limit, on a piece boundary of ASCII.
  while (s.size() > 3999) s.pop_back();
  while (!s.empty() && (static_cast<unsigned char>(s.back()) >= 0x80 || s.back() == '\x01')) s.pop_back();
  return s;
}

inline std::vector<std::string> MakeParagraphs(size_t totalBytes, size_t minSize, size_t maxSize, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  size_t total = 0;
  while (total < totalBytes) {
    out.push_back(MakeParagraph(rng, minSize + rng() % (maxSize - minSize + 1)));
    total += out.back().size();
  }
  return out;
}

// The defaults with a face-mark list of count words.
inline EditorSettings SettingsWithFaceMarks(int count) {
  EditorSettings s = DefaultEditorSettings();
  for (int i = 0; i < count; ++i) s.faceMarks.push_back("(^" + std::to_string(i) + "^)");
  s.faceMarks[0] = "(^^)";
  NormalizeEditorSettings(&s);
  return s;
}

}  // namespace textbench
