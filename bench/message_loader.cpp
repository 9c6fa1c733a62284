// One MIME mail of 3,099 shown lines (a Base 64 ISO-2022-JP text part) and a
// 200 KB Base 64 attachment through the message loader, against the same
// body split with NextLine and cut into the same slots without any MIME or
// uuencode handling.
#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "BodyBenchData.h"
#include "shell/core/MessageLoader.h"
#include "store/DbcsText.h"
#include "store/Item.h"

namespace {

std::string Mail() {
  // "日本語のテキスト" in ISO-2022-JP; with the three header lines shown the
  // mail fills all 3,099 lines.
  std::string jis;
  for (int line = 0; line < 3096; ++line) jis += "\x1b$BF|K\\8l$N%F%-%9%H\x1b(B " + std::to_string(line) + "\r\n";
  std::string attachment(200 * 1024, '\0');
  for (size_t i = 0; i < attachment.size(); ++i) attachment[i] = static_cast<char>(i * 131);
  return "From: someone@example.com\r\nSubject: a long mail\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
         "--XYZ\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         bench::Base64(jis) +
         "--XYZ\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: "
         "base64\r\n\r\n" +
         bench::Base64(attachment) + "--XYZ--\r\n";
}

}  // namespace

int main() {
  const std::string body = Mail();
  CLineStore lines;
  EnclosureList enclosures;
  std::string copy;
  const double baseline = benchtiming::Best(5, [&] {
    lines.Clear();
    copy = body;
    char* cursor = copy.data();
    int length = 0;
    while (char* line = NextLine(&cursor, &length)) lines.AddLines(line, length);
  });
  const double measured = benchtiming::Best(5, [&] {
    enclosures.clear();
    CMessageLoader::Load(body, ITEM_HAS_MIME, "XYZ", lines, enclosures);
  });
  if (lines.GetLineCount() != CLineStore::kMaxLines || enclosures.size() != 1 ||
      lines.GetLine(3).substr(0, 6) != "\x93\xfa\x96\x7b\x8c\xea") {
    std::printf("message_loader: the mail was not loaded as expected (%d lines, %zu enclosures)\n",
                lines.GetLineCount(), enclosures.size());
    return 2;
  }
  return benchtiming::Report("message_loader", measured, baseline, 3.0);
}
