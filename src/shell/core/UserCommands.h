// The open user's commands that the main frame routes to the document: the
// patrol level (five), the 'new' definition (eight) and the text send from a
// file, with the state each shows in the menus and bars; and the send of a
// text from the clipboard or a drop.
#pragma once

#include <optional>
#include <string>

#include "platform/CmdUI.h"
#include "platform/Win32Types.h"

class CNifDoc;
class CNifLine;
class TextSendSession;
class TextSendView;

inline constexpr UINT kCmdSendText = 32797;

class UserCommands {
 public:
  UserCommands(CNifDoc& doc, CNifLine& line, TextSendSession& send) : doc_(doc), line_(line), send_(send) {}

  static bool Has(UINT id);
  // False when the id is none of these commands.
  bool Update(CCmdUI& ui) const;
  // The level and 'new' commands; the text send goes through ChooseTextFile.
  void Execute(UINT id);

  // The file dialog of the text send, starting in the folder of the last text
  // sent; the chosen file's folder is remembered. None when cancelled.
  std::optional<std::string> ChooseTextFile();
  // Starts the send of a file, or of a memory text; false when one runs
  // already or the source cannot be read (its message shown).
  bool SendFile(const std::string& path, TextSendView* window);
  bool SendText(std::string text, bool fromClipboard, TextSendView* window);

 private:
  CNifDoc& doc_;
  CNifLine& line_;
  TextSendSession& send_;
};
