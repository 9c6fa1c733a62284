#include "shell/core/TextSendSession.h"

#include "line/LineDocument.h"
#include "line/NifLine.h"
#include "platform/StringTable.h"
#include "platform/Win32Types.h"

namespace {

constexpr UINT IDS_TEXT_SEND_STARTED = 16839;  // "ﾃｷｽﾄ送信が開始しました"
constexpr UINT IDS_TEXT_SEND_ENDED = 16840;    // "ﾃｷｽﾄ送信が終了しました"
constexpr UINT IDS_TEXT_READ_ERROR = 18299;    // "%1\n読み込みエラー"
constexpr UINT IDS_TEXT_EMPTY = 18211;         // "%1 は空です。"
constexpr UINT IDS_TEXT_READ_FAILED = 18210;   // "%1 の読み込みに失敗しました。"
constexpr UINT IDS_CLIPBOARD_LABEL = 64291;    // "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ", the source label of clipboard text

}  // namespace

TextSendSession::~TextSendSession() {
  // The window and the line forget the send.
  if (IsRunning()) sender_->Cancel();
}

bool TextSendSession::StartTextSend(const std::string& path, std::string text, bool fromClipboard,
                                    const EditorSettings& settings, TextSendView* view) {
  if (IsRunning()) return false;
  auto sender = std::make_unique<CTextSender>(
      settings, [this](const char* data, int length) { return line_.SendBytes(data, length) != FALSE; }, this);
  if (!path.empty()) {
    if (!sender->OpenFile(path)) {
      doc_.MessageBox(IDS_TEXT_READ_ERROR, path, MB_OK | MB_ICONSTOP);
      return false;
    }
    if (sender->Total() == 0) {
      doc_.MessageBox(IDS_TEXT_EMPTY, path, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  } else {
    sender->OpenText(std::move(text), fromClipboard ? qv::LoadString(IDS_CLIPBOARD_LABEL) : "");
  }
  doc_.AddEvent(IDS_TEXT_SEND_STARTED);
  sender_ = std::move(sender);
  view_ = view;
  path_ = path;
  line_.SetTextSendSink(sender_.get());
  sender_->SendNextPiece();
  return true;
}

void TextSendSession::Skip() {
  // The text must not go into a transfer's packets.
  if (IsRunning() && !line_.IsTransferRunning()) sender_->Skip();
}

void TextSendSession::ShowProgress(const std::string& label, uint64_t total, uint64_t position, int percent,
                                   bool skipEnabled) {
  if (view_) view_->ShowProgress(label, total, position, percent, skipEnabled);
}

void TextSendSession::OnReadError() { doc_.MessageBox(IDS_TEXT_READ_FAILED, path_, MB_OK | MB_ICONEXCLAMATION); }

void TextSendSession::OnClosed() {
  line_.SetTextSendSink(nullptr);
  doc_.AddEvent(IDS_TEXT_SEND_ENDED);
  if (view_) view_->OnClosed();
  view_ = nullptr;
  // The sender is in one of its own calls: it is kept, closed, until the next start.
}
