// What the core asks of the user interface without knowing it: message boxes,
// beeps, the wait cursor, the status bar's first pane and the patrol-status
// text. The GUI installs its implementation; the core's default does nothing
// and answers message boxes with their default button.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"

namespace qv {

// One entry of a file dialog's type list: its label and its patterns.
struct FileFilter {
  std::string label;                  // CP932
  std::vector<std::string> patterns;  // "*.*", "*.txt"
  bool operator==(const FileFilter&) const = default;
};

// Parses a filter text of the form "label|pattern;pattern|label|pattern||".
std::vector<FileFilter> ParseFileFilters(std::string_view text);

// What a file dialog is asked. Texts are CP932; names, folders and the
// answered path are native file names.
struct FileChoiceRequest {
  enum class Kind { save, open };
  Kind kind = Kind::open;
  std::string title;
  std::vector<FileFilter> filters;
  std::string defaultName;
  std::string defaultExtension;  // without the dot; "" for none
  std::string firstFolder;       // "" for the dialog's own choice
  int filterIndex = 0;           // 0-based into filters
  bool confirmOverwrite = false;
  bool hideReadOnly = false;
};

struct FileChoice {
  std::string path;
  int filterIndex = 0;
};

class UiServices {
 public:
  virtual ~UiServices() = default;
  // text and caption are CP932; type holds MB_* bits; returns IDOK, IDYES, IDNO, ...
  virtual int MessageBox(std::string_view text, UINT type) = 0;
  virtual void MessageBeep(UINT type) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  virtual void SetPatrolStatusText(std::string_view text) = 0;
  // A file dialog; none when the user cancelled. Without a GUI: cancelled.
  virtual std::optional<FileChoice> ChooseFile(const FileChoiceRequest&) { return std::nullopt; }
};

// The installed services (never null). Install(nullptr) restores the default.
UiServices& Ui();
void InstallUiServices(UiServices* services);

// Shows the wait cursor for a scope.
class WaitCursor {
 public:
  WaitCursor() { Ui().BeginWaitCursor(); }
  ~WaitCursor() { Ui().EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace qv
