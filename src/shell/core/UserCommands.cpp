/*
 * Sorts command ids into three groups, the level list, the range 32928 to 32935 and the text send,
 * and passes them on to the document or the text send session. Has and Update cover all three
 * groups, Execute just the first two. Sending a file takes two steps: ChooseTextFile gives a path,
 * and SendFile starts the send with it.
 */
#include "shell/core/UserCommands.h"

#include <utility>

#include "line/NifLine.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/core/TextSendSession.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"

namespace {

constexpr UINT kLevelCommands[] = {32882, 32881, 32880, 32876, 32875};
constexpr UINT kNewFirst = 32928;
constexpr UINT kNewLast = 32935;
constexpr UINT IDS_TEXT_FILE_FILTER = 1119;  // "ﾃｷｽﾄ ﾌｧｲﾙ (*.TXT) |*.TXT|すべてのﾌｧｲﾙ (*.*) |*.*||"
constexpr UINT IDS_TEXT_FILE_TITLE = 1120;  // "ﾃｷｽﾄ送信"

bool IsLevel(UINT id) {
  for (UINT level : kLevelCommands) {
    if (id == level) return true;
  }
  return false;
}

}  // namespace

bool UserCommands::Has(UINT id) { return IsLevel(id) || (id >= kNewFirst && id <= kNewLast) || id == kCmdSendText; }

bool UserCommands::Update(CCmdUI& ui) const {
  if (IsLevel(ui.m_nID)) {
    doc_.UpdatePriorityFilter(&ui);
  } else if (ui.m_nID >= kNewFirst && ui.m_nID <= kNewLast) {
    doc_.UpdateNewDefinition(&ui);
  } else if (ui.m_nID == kCmdSendText) {
    // Greyed unless the line is online and idle, and also while a send runs, as a second start
    // would be refused.
    ui.Enable(line_.IsOnlineAndIdle() && !send_.IsRunning());
  } else {
    return false;
  }
  return true;
}

void UserCommands::Execute(UINT id) {
  if (IsLevel(id)) doc_.SetPriorityFilter(id);
  else if (id >= kNewFirst && id <= kNewLast) doc_.SetNewDefinition(id);
}

std::optional<std::string> UserCommands::ChooseTextFile() {
  qv::FileChoiceRequest request;
  request.kind = qv::FileChoiceRequest::Kind::open;
  request.title = qv::LoadString(IDS_TEXT_FILE_TITLE);
  request.filters = qv::ParseFileFilters(qv::LoadString(IDS_TEXT_FILE_FILTER));
  request.defaultExtension = "TXT";
  request.hideReadOnly = true;
  // Trailing slashes go, but a lone "/" stays as the root: "/home/a//" becomes "/home/a".
  std::string folder = doc_.m_strTextPath;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  request.firstFolder = folder;
  const auto choice = qv::Ui().ChooseFile(request);
  if (!choice || choice->path.empty()) return std::nullopt;
  // Reached only with a chosen path, so a cancelled dialog leaves the remembered folder as it was.
  doc_.m_strTextPath = GetFolderPart(choice->path);
  return choice->path;
}

bool UserCommands::SendFile(const std::string& path, TextSendView* window) {
  // The path must not be empty, or StartTextSend would take the empty memory text passed here
  // instead.
  return send_.StartTextSend(path, {}, false, *doc_.GetEditorSettings(), window);
}

bool UserCommands::SendText(std::string text, bool fromClipboard, TextSendView* window) {
  return send_.StartTextSend({}, std::move(text), fromClipboard, *doc_.GetEditorSettings(), window);
}
