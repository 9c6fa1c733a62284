/*
 * Turns the encoded text of an attachment into bytes and delivers them to a file the user chose or
 * to the desktop's opener. Saving and opening both go through DecodeAttachment, and neither
 * creates a file until decoding has succeeded. SaveAttachmentAs only asks for a path; writing
 * there is a separate call to SaveAttachment. Names pass through AttachmentNativeName before they
 * reach the dialog or the disk.
 */
#include "store/Attachments.h"

#include <cstring>

#include "platform/Cp932.h"
#include "platform/DesktopOpener.h"
#include "platform/File.h"
#include "platform/LaunchedFiles.h"
#include "platform/RunnableType.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/PathNames.h"
#include "store/TextCodecs.h"
#include "store/UuCodec.h"

namespace {

bool DecodeUuBlock(std::string_view text, std::string* bytes) {
  UuLineDecoder decoder;
  // Four characters carry three bytes, so 400 characters reserve 300 bytes plus room for one full
  // line. The buffer is cut to the used length at "end".
  bytes->resize(text.size() / 4 * 3 + UuLineDecoder::kMaxLineBytes);
  size_t used = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const char* base = text.data() + pos;
    const size_t left = text.size() - pos;
    const void* cr = std::memchr(base, '\r', left);
    // A line ends at CR, with an LF after it swallowed if present; an LF alone does not end a
    // line. The last line may lack both.
    const size_t n = cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : left;
    const std::string_view line(base, n);
    pos += n + (cr ? 1 : 0);
    if (cr && pos < text.size() && text[pos] == '\n') ++pos;
    if (line == "end") {
      bytes->resize(used);
      return true;
    }
    // DecodeLine is not told how much room is left, so a full line must fit before each call. One
    // doubling is enough, because the buffer is never smaller than kMaxLineBytes.
    if (bytes->size() - used < UuLineDecoder::kMaxLineBytes) bytes->resize(bytes->size() * 2);
    const int got = decoder.DecodeLine(line, reinterpret_cast<unsigned char*>(bytes->data() + used));
    if (got < 0) return false;
    used += static_cast<size_t>(got);
  }
  return false;  // no "end"
}

}  // namespace

bool DecodeAttachment(std::string_view text, int coding, std::string* bytes) {
  bytes->clear();
  bool ok = false;
  // Base 64 needs a result above zero, whereas a uuencoded block holding only "end" succeeds with
  // no bytes. Any other coding value fails.
  if (coding == ENCLOSURE_BASE64) ok = DecodeBase64(text, bytes) > 0;
  else if (coding == ENCLOSURE_UUENCODE) ok = DecodeUuBlock(text, bytes);
  if (!ok) bytes->clear();
  return ok;
}

BOOL SaveAttachment(const std::string& target, std::string_view text, int coding) {
  qv::WaitCursor wait;
  std::string bytes;
  if (!DecodeAttachment(text, coding, &bytes)) return FALSE;
  qv::AtomicFile file;
  if (!file.Open(target)) return FALSE;
  try {
    file.file().Write(bytes.data(), bytes.size());
    file.Commit();
  } catch (const qv::FileError&) {
    file.Abort();
    return FALSE;
  }
  return TRUE;
}

std::string AttachmentNativeName(std::string_view cp932Name) {
  std::string safe = MakeFileNameSafe(cp932Name, false);
  for (;;) {
    size_t bad = 0;
    // Each failed conversion reports the offset of a bad byte, which becomes '_' before the next
    // try. An offset outside the name leaves nothing to replace, so the whole name becomes "_".
    if (auto utf8 = qv::Cp932ToUtf8Strict(safe, &bad)) return *utf8;
    if (bad >= safe.size()) return "_";
    safe[bad] = '_';
  }
}

std::string SaveAttachmentAs(std::string_view defaultName, std::string* saveFolder) {
  qv::FileChoiceRequest request;
  request.kind = qv::FileChoiceRequest::Kind::save;
  request.title = qv::LoadString(IDS_SAVE_ATTACHMENT_TITLE);
  request.filters = qv::ParseFileFilters(qv::LoadString(IDS_ALL_FILES_FILTER));
  request.defaultName = AttachmentNativeName(defaultName);
  // Trailing separators are dropped but one character is always kept: "/home/u/" becomes
  // "/home/u", and "/" stays.
  std::string folder = *saveFolder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  request.firstFolder = folder;
  request.hideReadOnly = true;
  request.confirmOverwrite = true;
  const auto choice = qv::Ui().ChooseFile(request);
  // A cancelled dialog returns before *saveFolder is assigned, so the remembered folder stays.
  if (!choice || choice->path.empty()) return {};
  *saveFolder = GetFolderPart(choice->path);
  return choice->path;
}

void OpenAttachment(const CEnclosure& record) {
  std::string bytes;
  {
    // The inner scope ends the wait cursor before the file is created and opened.
    qv::WaitCursor wait;
    if (!DecodeAttachment(record.m_strData, record.m_nEncoding, &bytes)) {
      qv::Ui().MessageBox(qv::LoadString(IDS_ATTACHMENT_BROKEN), MB_ICONEXCLAMATION);
      return;
    }
  }
  qv::LaunchedFiles& launched = qv::Launched();
  const std::string path = launched.CreateFile(AttachmentNativeName(record.m_strName), bytes);
  if (path.empty()) {
    qv::Ui().MessageBox(qv::LoadString(IDS_CANNOT_OPEN_FILE), MB_ICONEXCLAMATION);
    return;
  }
  // The file is removed before the box is shown, so it does not stay on disk while the user reads
  // the message.
  if (qv::IsRunnableType(path)) {
    qv::File::Remove(path);
    qv::Ui().MessageBox(qv::LoadString(IDS_ATTACHMENT_RUNNABLE), MB_ICONEXCLAMATION);
    return;
  }
  const bool opened = qv::Opener().Open(path);
  // Added whether or not the opener succeeded, since the file exists in both cases.
  launched.Add(path);
  if (!opened) qv::Ui().MessageBox(qv::LoadString(IDS_CANNOT_OPEN_FILE), MB_ICONEXCLAMATION);
}
