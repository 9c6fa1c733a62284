// GetDisplayText of 5,000 MIME mails, each with a Base 64 ISO-2022-JP text
// part and a 100 KB Base 64 attachment, against GetBodyText of the same
// entries.
#include "BodyBenchData.h"

namespace {

std::string Mail(int n) {
  // "日本語のテキスト" in ISO-2022-JP, forty lines of it.
  std::string jis;
  // ESC $ B switches to two-byte JIS and ESC ( B returns to ASCII before the number and the line
  // end, so each line decodes on its own. The double backslash is one byte, the second half of 本.
  for (int line = 0; line < 40; ++line) jis += "\x1b$BF|K\\8l$N%F%-%9%H\x1b(B " + std::to_string(n) + "\r\n";
  // 75 KB becomes 102,400 Base 64 characters, the 100 KB of the attachment.
  std::string attachment(75 * 1024, '\0');
  // 131 is odd, so the bytes run through all 256 values before they repeat, and n shifts the start
  // from mail to mail.
  for (size_t i = 0; i < attachment.size(); ++i) attachment[i] = static_cast<char>(i * 131 + n);
  return "From: someone@example.com\r\nSubject: mail " + std::to_string(n) +
         "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
         "--XYZ\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         bench::Base64(jis) +
         "--XYZ\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: "
         "base64\r\n\r\n" +
         bench::Base64(attachment) + "--XYZ--\r\n";
}

}  // namespace

int main() {
  constexpr int kMails = 5000;
  bench::ScratchFolder folder;
  CItem place;
  CItemArray list;
  bench::AttachList(list, place, folder.file("FBENCH.MA0"));
  if (list.OpenDataFile() != 0) return 2;
  for (int n = 1; n <= kMails; ++n) {
    const int i = bench::AppendBody(list, n, Mail(n));
    if (i < 0) return 2;
    list.SetFlagBits(i, ITEM_HAS_MIME, ITEM_HAS_MIME);
    // The delimiter as Mail() writes it, leading dashes included; a new boundary there has to be
    // set here too.
    list.SetFilePath(i, "--XYZ");
  }
  list.CloseDataFile();
  std::string text;
  size_t raw = 0, shown = 0;
  const double baseline = bench::Best(3, [&] {
    raw = 0;
    for (int i = 1; i <= kMails; ++i) {
      list.GetBodyText(&text, i);
      raw += text.size();
    }
  });
  const double measured = bench::Best(3, [&] {
    shown = 0;
    for (int i = 1; i <= kMails; ++i) {
      list.GetDisplayText(&text, i);
      shown += text.size();
    }
  });
  list.GetDisplayText(&text, 1);
  // The bytes are 日本語 in CP932, looked for in entry 1 only. The size test covers every mail:
  // decoded text is under 1 KB each against more than 100 KB raw, far below a twentieth unless
  // attachments get in.
  if (text.find("\x93\xfa\x96\x7b\x8c\xea") == std::string::npos || shown * 20 > raw) {
    std::printf("bench_display_text: the text part was not decoded or the attachment was shown\n");
    return 2;
  }
  std::printf("bench_display_text: %d mails, %zu MB of bodies, %zu KB shown\n", kMails, raw >> 20, shown >> 10);
  return bench::Report("GetDisplayText", measured, baseline, 4.0);
}
