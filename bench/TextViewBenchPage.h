// The page both text-view benches draw: mixed kanji, kana, half-width
// katakana and ASCII lines with link, highlight and query-hit runs, in a
// fixture view over CP932 lines, shown offscreen.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "store/NifDoc.h"
#include "textview/gui/FixtureTextView.h"

namespace benchpage {

inline std::string Sjis(const char* utf8) { return qv::Utf8ToCp932Strict(utf8).value_or(std::string()); }

inline QApplication& App() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "bench_textview";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    CTextView::InitStatics();
    LOGFONT lf = CNifDoc::DefaultTextFont();
    lf.lfHeight = -13;
    CTextView::SetTextFont(lf);
    return a;
  }();
  return *app;
}

// Line i of the page, cut to 80 bytes on a character boundary.
inline std::string PageLine(int i) {
  static const std::vector<std::string> parts = {Sjis("漢字と仮名の混ざった文章です。"),
                                                 Sjis("ｶﾀｶﾅ ﾊﾝｶｸ "),
                                                 "ASCII text http://www.example.jp/ ",
                                                 Sjis("ひらがなカタカナ"),
                                                 " #123 DL1 ",
                                                 Sjis("検索語"),
                                                 " user ABC12345 "};
  std::string s;
  for (size_t k = static_cast<size_t>(i); s.size() < 90; ++k) s += parts[k % parts.size()];
  size_t cut = 0;
  while (cut < s.size()) {
    const size_t n = qv::IsDBCSLeadByte(s[cut]) ? 2 : 1;
    if (cut + n > 80) break;
    cut += n;
  }
  return s.substr(0, cut);
}

// Runs: a link, a highlighted word and a query hit on every line.
inline void AddRuns(FixtureTextView& view, const std::string& line) {
  std::vector<qvtext::AttributeRun> runs;
  size_t p = line.find("http://");
  if (p != std::string::npos)
    runs.push_back({static_cast<int>(p), ATTR_URL}), runs.push_back({static_cast<int>(p + 20), 1});
  runs.push_back({static_cast<int>(line.size() / 2), ATTR_HIGHLIGHT});
  runs.push_back({static_cast<int>(line.size() / 2 + 6), ATTR_QUERY_HIT});
  runs.push_back({static_cast<int>(line.size() / 2 + 12), 1});
  std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
  runs.push_back({0, 0});
  view.runsByText[line] = runs;
}

}  // namespace benchpage
