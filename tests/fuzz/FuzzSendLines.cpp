// Random composition rows and attachment bytes sent through the patrol's
// body requests with a recording line: the answers add up to the bytes
// logged, every line sent ends in CR and holds no other, and the blocks
// decode to the attachments.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzScratch.h"
#include "TextFuzzSupport.h"
#include "platform/File.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "store/UuCodec.h"

using fuzzsupport::Check;

namespace {

std::vector<std::string> gRows;
std::vector<std::string> gSent;

class RowsComposition : public ComposedDocument {
 public:
  void OpenFromFile(const std::string&) override { rows_ = gRows; }
  int GetRowCount() const override { return static_cast<int>(rows_.size()); }
  std::vector<std::string> GetRowSnapshot() const override { return rows_; }
  bool IsEmpty() const override { return rows_.empty(); }

 private:
  std::vector<std::string> rows_;
};

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(separator, at);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace

// Input: rows separated by LF, then up to two attachments, each after a NUL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzzsupport::ScratchFolder("send-lines") + "/";
  static CNifDoc* doc = [] {
    auto* d = new CNifDoc;
    d->SetUserFolder(folder);
    d->DeleteContents();
    d->SetFirstRunDefaults("secret12");
    SetOpenDocument(d);
    d->SetComposedDocumentFactory([] { return std::make_unique<RowsComposition>(); });
    d->SetLineSender([](std::string_view text) { gSent.emplace_back(text); });
    // Held for the run: a list released for the last time is saved each time.
    d->OpenOrCreatePlaceListAt(3);
    return d;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parts = Split(input, '\0');
  gRows.clear();
  if (!parts[0].empty())
    for (std::string_view row : Split(parts[0], '\n')) gRows.emplace_back(row);
  std::vector<std::string> files, contents;
  for (size_t i = 1; i < parts.size() && i <= 2; ++i) {
    files.push_back(folder + "file" + std::to_string(i) + ".bin");
    contents.emplace_back(parts[i]);
    std::ofstream(files.back(), std::ios::binary | std::ios::trunc) << contents.back();
  }
  CNifDoc::NewMailRequest req;
  req.destinations = "ABC00001";
  req.title = "t";
  const int index = doc->ReserveNewMail(req);
  if (index < 0) return 0;
  CItemArray* list = doc->OpenPlaceListAt(3);
  Check(list != nullptr);
  std::string paths;
  for (const std::string& f : files) paths += (paths.empty() ? "" : "\n") + f;
  list->SetFilePath(index, paths);

  gSent.clear();
  const intptr_t position = doc->OpenMailTextFile(10);
  Check(position >= 0);
  CItemRecord rec;
  rec.m_pList = list;
  rec.m_pItem = list->GetAt(index);
  rec.m_nIndex = index;
  const bool begun = doc->BeginSendItem(&rec) == 1;
  intptr_t total = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    const intptr_t n = doc->NextSendLine();
    if (n == 0) break;
    Check(n > 0);
    total += n;
  }
  Check(doc->NextSendLine() == 0);
  if (!begun) Check(gSent.empty() && total == 0);

  // The answers add up to what the mail place's body file took.
  const int64_t length = static_cast<int64_t>(std::ifstream(list->GetDataFilePath(), std::ios::binary | std::ios::ate).tellg());
  Check(length - position == total);
  for (const std::string& line : gSent) Check(!line.empty() && line.find('\r') == line.size() - 1);

  // After the rows, each attachment: a bare CR, then its block.
  size_t at = begun ? gRows.size() : gSent.size();
  for (size_t k = 0; begun && k < contents.size(); ++k) {
    Check(at + 4 <= gSent.size() && gSent[at] == "\r");
    Check(gSent[at + 1].rfind("begin 600 ", 0) == 0);
    at += 2;
    UuLineDecoder decoder;
    std::string bytes;
    while (at < gSent.size() && gSent[at] != "`\r") {
      const std::string line = gSent[at].substr(0, gSent[at].size() - 1);
      Check(decoder.DecodeLine(line, &bytes) >= 0);
      ++at;
    }
    Check(at + 1 < gSent.size() && gSent[at + 1] == "end\r");
    at += 2;
    Check(bytes == contents[k]);
  }
  if (begun) Check(at == gSent.size());

  // The store is put back for the next input.
  if (list->OpenDataFile() == 0) {
    list->SetDataLength(static_cast<int>(position));
    list->CloseDataFile();
  }
  doc->DeleteEntry(list, list->IndexOfRecord(rec.m_pItem), FALSE);
  doc->ReleasePlaceList(list);
  return 0;
}
