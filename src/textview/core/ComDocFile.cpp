// The composition file: Shift-JIS text, one paragraph per line, lines
// separated by LF, no line end after the last; CR bytes are ignored. Only
// the body is written, and always through a temporary file.
#include <algorithm>
#include <new>

#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/MyFile.h"
#include "store/NifDoc.h"
#include "textview/core/ComDoc.h"
#include "textview/core/TextChars.h"

namespace {

constexpr UINT IDS_OPEN_DOC_FAILED = 50400;
constexpr UINT IDS_INVALID_FILE_NAME = 50401;
constexpr UINT IDS_SAVE_DOC_FAILED = 50402;
// The reader hands lines over in pieces of this size; a longer line is
// joined again before it is cut into paragraphs.
constexpr int kReadPiece = 1 << 16;
constexpr size_t kWriteChunk = 1 << 20;
constexpr int kMaxBackups = 1000;
constexpr int kReadDone = 1;
constexpr int kReadFailed = 0;
constexpr int kReadTooLong = -1;  // the row limit was told

void Tell(UINT id, const std::string& path) {
  qv::Ui().MessageBox(CNifDoc::FormatString(id, qv::Utf8ToCp932(path)), MB_OK | MB_ICONEXCLAMATION);
}

// Whether the bytes after the file's last LF are only CRs (or none): the
// text after it, the last paragraph, is then empty.
bool EndsWithLineEnd(qv::File& file) {
  uint64_t at = file.GetLength();
  char buffer[512];
  while (at > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(at, sizeof buffer));
    at -= count;
    const size_t got = file.ReadAt(buffer, count, at);
    if (got != count) return false;
    for (size_t i = count; i-- > 0;) {
      if (buffer[i] == '\n') return true;
      if (buffer[i] != '\r') return false;
    }
  }
  return false;
}

// Keeps an unreadable file as "<name>.bad" (or ".bad2" ...); false when it
// stays where it is.
bool KeepUnreadable(const std::string& path) {
  if (!qv::File::Exists(path) || qv::File::IsDirectory(path)) return !qv::File::Exists(path);
  for (int n = 1; n <= kMaxBackups; ++n) {
    const std::string backup = path + ".bad" + (n == 1 ? std::string() : std::to_string(n));
    if (qv::File::Rename(path, backup)) return true;
    if (!qv::File::Exists(backup)) return false;
  }
  return false;
}

}  // namespace

// Cuts a line into paragraphs of at most 3,999 bytes at character starts,
// never inside a tag unless one tag alone is longer; one walk over the line.
template <typename Emit>
static void CutIntoParagraphs(std::string& line, Emit emit) {
  const size_t max = qvtext::kMaxParagraphBytes;
  if (line.size() <= max) {
    emit(std::move(line));
    return;
  }
  qvtext::CharWalker walker(line);
  const size_t n = line.size();
  size_t start = 0;
  while (start < n) {
    if (n - start <= max) {
      emit(line.substr(start));
      break;
    }
    size_t at = start;
    while (at < n) {
      const size_t end = walker.End(at);
      if (end - start > max) break;
      at = end;
    }
    if (at == start) {
      // One tag longer than a paragraph: cut inside it on a pair boundary.
      while (at < n) {
        const size_t width = qv::IsDBCSLeadByte(line[at]) && at + 1 < n ? 2 : 1;
        if (at + width - start > max) break;
        at += width;
      }
    }
    emit(line.substr(start, at - start));
    start = at;
  }
}

int CComDoc::ReadFile(const std::string& path) {
  CMyFile file;
  qv::FileError error(qv::FileCause::none, 0, path);
  if (!qv::File::IsDirectory(path) && !file.Open(path, qv::File::modeRead | qv::File::shareDenyNone, &error)) {
    if (error.cause() == qv::FileCause::fileNotFound) {
      paragraphs_.push_back(std::make_unique<qvtext::CTextParagraph>(std::string(), 0, Settings()));
      return kReadDone;
    }
    return kReadFailed;
  }
  if (!file.IsOpen()) return kReadFailed;  // a folder
  qv::WaitCursor wait;
  std::unique_ptr<char[]> piece(new char[kReadPiece + 1]);
  std::string line;
  bool pending = false;
  long long rows = 0;
  bool tooMany = false;
  auto emit = [&](std::string text) {
    auto p = std::make_unique<qvtext::CTextParagraph>(
        std::move(text), static_cast<int>(std::min<long long>(rows, 0x7FFFFFFF)), Settings());
    rows += p->GetRowCount();
    paragraphs_.push_back(std::move(p));
    if (rows > rowLimit_) tooMany = true;
  };
  for (;;) {
    const int got = file.ReadLine(piece.get(), kReadPiece);
    if (got < 0) {
      if (pending) CutIntoParagraphs(line, emit);
      break;
    }
    line.append(piece.get(), static_cast<size_t>(got));
    if (got == kReadPiece) {
      pending = true;  // the line may go on in the next piece
      continue;
    }
    CutIntoParagraphs(line, emit);
    line.clear();
    pending = false;
    if (tooMany) break;
  }
  if (tooMany) {
    qv::Ui().MessageBox(qv::LoadString(IDS_TOO_MANY_ROWS), MB_OK | MB_ICONEXCLAMATION);
    return kReadTooLong;
  }
  if (!paragraphs_.empty() && EndsWithLineEnd(file)) emit(std::string());
  if (paragraphs_.empty()) emit(std::string());
  return kReadDone;
}

BOOL CComDoc::OnOpenDocument(const std::string& path) {
  DeleteContents();
  UseCurrentSettings();
  path_ = path;
  openFailed_ = false;
  int result = kReadFailed;
  try {
    result = ReadFile(path);
  } catch (const qv::FileError&) {
    result = kReadFailed;
  } catch (const std::bad_alloc&) {
    result = kReadFailed;
  }
  const BOOL ok = result == kReadDone ? TRUE : FALSE;
  if (!ok) {
    // Nothing of a file that could not be read stays, and the file is kept
    // from being overwritten until the user changes the composition.
    DeleteContents();
    paragraphs_.push_back(std::make_unique<qvtext::CTextParagraph>(std::string(), 0, Settings()));
    openFailed_ = true;
  }
  Renumber(0);
  modified_ = false;
  SendRedrawAll();
  if (result == kReadFailed) Tell(IDS_OPEN_DOC_FAILED, path);
  return ok;
}

BOOL CComDoc::WriteFile(const std::string& path) {
  const int count = GetParagraphCount();
  const int first = std::min(GetTemplateHeaderCount(), count);
  const int end = std::max(first, count - GetTemplateFooterCount());
  const bool empty =
      end - first == 0 || (end - first == 1 && paragraphs_[static_cast<size_t>(first)]->GetLength() == 0);
  if (empty) {
    if (qv::File::Exists(path) && !qv::File::Remove(path) && qv::File::Exists(path)) {
      Tell(IDS_SAVE_DOC_FAILED, path);
      return FALSE;
    }
    return TRUE;
  }
  qv::AtomicFile out;
  if (path.empty() || qv::File::IsDirectory(path) || !out.Open(path)) {
    Tell(IDS_INVALID_FILE_NAME, path);
    return FALSE;
  }
  qv::WaitCursor wait;
  try {
    std::string chunk;
    chunk.reserve(kWriteChunk + qvtext::kMaxParagraphBytes + 1);
    for (int i = first; i < end; ++i) {
      chunk += paragraphs_[static_cast<size_t>(i)]->GetText();
      if (i + 1 < end) chunk += '\n';
      if (chunk.size() >= kWriteChunk) {
        out.file().Write(chunk.data(), chunk.size());
        chunk.clear();
      }
    }
    if (!chunk.empty()) out.file().Write(chunk.data(), chunk.size());
    out.Commit();
  } catch (const qv::FileError&) {
    out.Abort();
    Tell(IDS_SAVE_DOC_FAILED, path);
    return FALSE;
  }
  return TRUE;
}

BOOL CComDoc::OnSaveDocument(const std::string& path) {
  // A file that could not be read is never replaced by the nothing that
  // was read of it; once the user changed the text it is kept beside.
  if (openFailed_ && !modified_) return TRUE;
  if (openFailed_ && path == path_ && !KeepUnreadable(path)) {
    Tell(IDS_SAVE_DOC_FAILED, path);
    return FALSE;
  }
  if (!WriteFile(path)) return FALSE;
  openFailed_ = false;
  modified_ = false;
  MarkRecordsModified();
  return TRUE;
}

void CComDoc::SaveIfModified() {
  if (modified_) DoFileSave();
}

void UseCompositionDocuments(CNifDoc& document) {
  document.SetComposedDocumentFactory([] { return std::make_unique<CComDoc>(); });
}
