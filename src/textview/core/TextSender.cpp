#include "textview/core/TextSender.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "store/DbcsText.h"
#include "textview/core/LineBreak.h"

CTextSender::CTextSender(EditorSettings settings, SendFunction send, TextSendView* view)
    : settings_(std::move(settings)), send_(std::move(send)), view_(view) {}

bool CTextSender::OpenFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) return false;
  file->seekg(0, std::ios::end);
  const std::streamoff size = file->tellg();
  if (size < 0) return false;  // a folder, or a stream without a size
  file->seekg(0);
  const size_t slash = path.find_last_of('/');
  OpenStream(std::move(file), static_cast<uint64_t>(size), slash == std::string::npos ? path : path.substr(slash + 1));
  return true;
}

void CTextSender::OpenStream(std::unique_ptr<std::istream> in, uint64_t total, std::string label) {
  in_ = std::move(in);
  total_ = total;
  label_ = std::move(label);
  fromFile_ = true;
}

void CTextSender::OpenText(std::string text, std::string label) {
  text_ = std::move(text);
  total_ = text_.size();
  label_ = std::move(label);
}

// A line without its end: CR LF, a lone LF and a lone CR each end one.
bool CTextSender::ReadLine(std::string* line) {
  line->clear();
  uint64_t consumed = 0;
  bool any = false;
  while (true) {
    int c;
    if (fromFile_) {
      c = in_->get();
      if (c == std::char_traits<char>::eof()) {
        if (in_->bad()) readError_ = true;
        break;
      }
    } else {
      if (textPos_ >= text_.size()) break;
      c = static_cast<unsigned char>(text_[textPos_++]);
    }
    any = true;
    ++consumed;
    if (c == '\n') break;
    if (c == '\r') {
      const int next =
          fromFile_ ? in_->peek() : (textPos_ < text_.size() ? static_cast<unsigned char>(text_[textPos_]) : -1);
      if (next == '\n') {
        if (fromFile_) in_->get();
        else ++textPos_;
        ++consumed;
      }
      break;
    }
    line->push_back(static_cast<char>(c));
  }
  // A line cut by a read error is not sent.
  if (readError_) return false;
  linePosition_ = nextLinePosition_;
  nextLinePosition_ += consumed;
  return any;
}

namespace {

// The tabs of a piece expanded from its column 0. The expansion stops at a
// NUL, so each run between NULs goes through it on its own, the NULs kept.
std::string ExpandPiece(std::string_view part) {
  std::string out;
  for (;;) {
    const size_t nul = part.find('\0');
    out += ExpandTabs(static_cast<int>(out.size()), part.substr(0, nul));
    if (nul == std::string_view::npos) return out;
    out.push_back('\0');
    part.remove_prefix(nul + 1);
  }
}

}  // namespace

bool CTextSender::GetNextPiece(std::string* piece) {
  if (!haveLine_ || piece_ >= breaks_.size()) {
    if (!ReadLine(&line_)) return false;
    haveLine_ = true;
    breaks_.clear();
    qvtext::ComputeLineBreaks(line_, settings_, breaks_);
    if (breaks_.empty()) breaks_.push_back(0);
    piece_ = 0;
  }
  const size_t begin = breaks_[piece_];
  const size_t end = piece_ + 1 < breaks_.size() ? breaks_[piece_ + 1] : line_.size();
  position_ = linePosition_ + begin;
  ++piece_;
  const std::string_view part = std::string_view(line_).substr(begin, end - begin);
  *piece = part.find('\t') == std::string_view::npos ? std::string(part) : ExpandPiece(part);
  piece->push_back('\r');
  return true;
}

void CTextSender::SendNextPiece() {
  if (cancelled_ || closed_) return;
  std::string piece;
  if (!GetNextPiece(&piece)) {
    if (readError_) {
      if (view_) view_->OnReadError();
      Cancel();
      return;
    }
    position_ = total_;
    ShowProgress();
    Close();
    return;
  }
  ShowProgress();
  // A failed send ends the sending; the window stays until the user closes it.
  if (!send_(piece.data(), static_cast<int>(piece.size()))) cancelled_ = true;
}

void CTextSender::OnReceivedText(const char* text, int length) {
  for (int i = 0; i < length && !cancelled_ && !closed_; ++i) {
    if (text[i] == '\n') SendNextPiece();
  }
}

void CTextSender::Cancel() {
  cancelled_ = true;
  Close();
}

void CTextSender::Close() {
  if (closed_) return;
  closed_ = true;
  if (view_) view_->OnClosed();
}

void CTextSender::ShowProgress() {
  if (!view_) return;
  // A file that grew while it was sent shows no more than its total.
  const uint64_t position = std::min(position_, total_);
  const int percent = total_ ? static_cast<int>(position * 100 / total_) : 100;
  view_->ShowProgress(label_, total_, position, percent, !closed_ && !cancelled_);
}
