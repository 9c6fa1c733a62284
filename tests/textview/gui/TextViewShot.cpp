// The picture of the text view for scripts/screenshots: a fixture page with
// ASCII, kanji, half-width katakana, a tab, a bell byte, a field tag, every
// colour attribute and a selection over two lines, written to argv[1].
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "platform/Cp932.h"
#include "store/NifDoc.h"
#include "textview/gui/FixtureTextView.h"

namespace {
std::string Sjis(const char* utf8) { return qv::Utf8ToCp932Strict(utf8).value_or("?"); }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: textview_shot OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  CTextView::InitStatics();
  LOGFONT lf = CNifDoc::DefaultTextFont();
  lf.lfHeight = -16;
  CTextView::SetTextFont(lf);
  FixtureTextView view;
  view.lines = {
      Sjis("ASCII text: The quick brown fox 0123456789"),
      Sjis("漢字と仮名：日本語の文章を固定ピッチで表示します。"),
      Sjis("半角ｶﾀｶﾅ ｱｲｳｴｵ と ABC が同じ幅"),
      Sjis("tab:\there\t|"),
      Sjis("bell byte:") + "\x07" + Sjis(" <- G"),
      Sjis("tag: \x01") + Sjis("宛先") + "\x02" + Sjis(" end"),
      Sjis("1通常 3URL 4強調 5淡色 6タグ 7ID 8番号 9DL 10検索"),
      Sjis("この行は淡色表示です (dimmed)"),
      Sjis("選択はこの行の途中から"),
      Sjis("次の行の途中まで続きます"),
      Sjis("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
  };
  // Attribute k from the k-th word of line 6 on.
  const std::string& legend = view.lines[6];
  std::vector<qvtext::AttributeRun> runs;
  size_t pos = 0;
  for (int a : {1, 3, 4, 5, 6, 7, 8, 9, 10}) {
    runs.push_back({static_cast<int>(pos), a});
    pos = legend.find(' ', pos);
    if (pos == std::string::npos) break;
    runs.push_back({static_cast<int>(pos), 1});
    ++pos;
  }
  runs.push_back({0, 0});
  view.runsByText[legend] = runs;
  view.dimmed = {7};
  view.SetSelection({8, 8}, {8, 9});
  view.resize(720, 260);
  view.show();
  QApplication::processEvents();
  view.UpdateScrollBars();
  view.SetCaret({4, 9});
  view.setFocus();
  QApplication::processEvents();
  if (!view.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;
  std::printf("%s\n", argv[1]);
  return 0;
}
