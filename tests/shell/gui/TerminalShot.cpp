// The pictures of the terminal window and the text-send window for
// scripts/screenshots: the terminal view over a ring that took a host's
// log-in banner through the receive filter, with a selection and an input
// method's pre-edit text, and the send window part way through a file.
#include <QApplication>
#include <QInputMethodEvent>
#include <QPixmap>

#include <cstdio>
#include <string>
#include <vector>

#include "line/ReceiveFilter.h"
#include "platform/Cp932.h"
#include "shell/gui/TextSendDialog.h"
#include "store/NifDoc.h"
#include "store/TerminalRing.h"
#include "textview/gui/TermView.h"

namespace {

// Turns a UTF-8 literal into CP932, the encoding the ring and the send window are fed with here. A
// text with no CP932 form becomes "?".
std::string Sjis(const char* utf8) { return qv::Utf8ToCp932Strict(utf8).value_or("?"); }

// Gives the view a ring to draw and no line to talk to: a byte counts as sent, a text is refused
// and commands do nothing. It keeps a reference, so the ring must outlive it.
class ShotHost final : public TermViewHost {
 public:
  explicit ShotHost(CTerminalRing& ring) : ring_(ring) {}
  CTerminalRing* Ring() override { return &ring_; }
  qvtext::TermInputState InputState() const override { return {false, false, true, false, false}; }
  bool SendByte(unsigned char) override { return true; }
  bool SendText(const std::string&, bool) override { return false; }
  void Execute(UINT) override {}

 private:
  CTerminalRing& ring_;
};

// Passes the receive filter's hints on to the document's views, which is how the terminal view
// learns of text put into the ring. The bell and the enquiry are dropped, so no reply goes out.
class Hints final : public ReceiveFilterSink {
 public:
  explicit Hints(CNifDoc& doc) : doc_(doc) {}
  void OnTermHint(uint32_t hint) override { doc_.UpdateAllViews(hint, HintObject{}); }
  void OnBell() override {}
  void OnEnquiry() override {}

 private:
  CNifDoc& doc_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: terminal_shot TERMINAL.png TEXTSEND.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  CNifDoc doc;
  CTerminalRing ring(CTerminalRing::kDefaultLines);
  ShotHost host(ring);
  Hints hints(doc);
  CReceiveFilter filter(ring, hints);
  // The view is attached to the document before the banner is filtered, so the hints sent during
  // filtering find it.
  CTermView view(&doc, &host);
  view.setWindowTitle(QString::fromUtf8("ﾀｰﾐﾅﾙ"));
  view.resize(680, 360);
  view.show();
  const std::string banner = Sjis(
      "CONNECT 9600\r\n\r\n"
      "Host name: NIFTY\r\n"
      "User-ID: ABC12345\r\n"
      "Password:\r\n\r\n"
      "ようこそ　ＮＩＦＴＹ－Ｓｅｒｖｅへ\r\n"
      "前回のアクセスは 2026/12/26 21:04 です。\r\n"
      "未読のメールが 2 通あります。\r\n\r\n"
      " 1. フォーラム         2. メール\r\n"
      " 3. 掲示板             4. ニュース\r\n"
      " 5. ﾀｰﾐﾅﾙ設定          E. 終了\r\n\r\n"
      "番号またはコマンド ＞");
  // Room for twice the input and 16 bytes more. What the filter leaves here is not used; the
  // picture is drawn from the ring.
  std::vector<char> out(banner.size() * 2 + 16);
  filter.Filter(out.data(), static_cast<int>(out.size()), banner.data(), static_cast<int>(banner.size()));
  doc.UpdateAllViews(HINT_REDRAW_ALL, HintObject{});
  view.SetSelection({0, 6}, {18, 6});
  view.setFocus();
  // An event with pre-edit text and no commit string shows the text as still being composed, and
  // nothing is entered. sendEvent delivers it at once, before the grab.
  QInputMethodEvent preedit(QString::fromUtf8("めーる"), {});
  QApplication::sendEvent(&view, &preedit);
  QApplication::processEvents();
  if (!view.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;

  TextSendDialog window(
      nullptr, false, [] {}, [] {});
  // The numbers must agree with each other: 5120 of 12800 bytes is 40 percent.
  window.ShowProgress(Sjis("おしらせ.TXT"), 12800, 5120, 40, true);
  window.show();
  QApplication::processEvents();
  if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) return 1;
  window.Forget();
  return 0;
}
