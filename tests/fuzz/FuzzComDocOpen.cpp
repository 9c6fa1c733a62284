// Arbitrary bytes as a composition file. The open succeeds or fails cleanly;
// after a successful open every paragraph holds at most 3,999 bytes, the
// paragraphs of one line are cut at character starts, and saving and opening
// again gives the same paragraphs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "TextFuzzSupport.h"
#include "platform/File.h"
#include "textview/core/ComDoc.h"

using fuzzsupport::Check;

namespace {

std::vector<std::string> Paragraphs(const CComDoc& doc) {
  std::vector<std::string> out;
  for (int i = 0; i < doc.GetParagraphCount(); ++i) out.push_back(doc.GetParagraphText(i));
  return out;
}

// The lines the reader gives: CR dropped, NUL a blank, split at LF.
std::vector<std::string> Lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c == '\0' ? ' ' : c;
    }
  }
  return lines;
}

bool IsCharStart(const std::string& line, size_t at) {
  size_t i = 0;
  while (i < at) i += qv::IsDBCSLeadByte(line[i]) && i + 1 < line.size() ? 2 : 1;
  return i == at;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  qv::File out;
  Check(out.Open(path, qv::File::modeCreate | qv::File::modeWrite));
  out.Write(data, size);
  out.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::ScratchFolder("comdoc-open") + "/~C000001.MSG";
  Write(path, data, size);
  CComDoc doc;
  doc.SetRowLimit(2000);
  if (!doc.OnOpenDocument(path)) {
    Check(doc.GetParagraphCount() == 1 && doc.GetParagraphText(0).empty() && doc.OpenFailed());
    return 0;
  }
  const std::vector<std::string> paragraphs = Paragraphs(doc);
  const std::vector<std::string> lines = Lines(data, size);
  size_t next = 0;
  for (const std::string& line : lines) {
    // The paragraphs that make up this line.
    size_t at = 0;
    do {
      Check(next < paragraphs.size());
      const std::string& p = paragraphs[next++];
      Check(p.size() <= 3999);
      Check(line.compare(at, p.size(), p) == 0);
      Check(at == 0 || IsCharStart(line, at));
      at += p.size();
    } while (at < line.size());
  }
  Check(next == paragraphs.size());

  doc.SetModifiedFlag(true);
  Check(doc.OnSaveDocument(path));
  CComDoc again;
  Check(again.OnOpenDocument(path));
  Check(Paragraphs(again) == paragraphs);
  qv::File::Remove(path);
  return 0;
}
