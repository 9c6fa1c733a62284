// The change of the user's service password as this program knows it: the
// user either records a change already made on the service, or reserves one
// that the next patrol carries out. The two dialogs are hooks (the GUI
// registers its own); every message goes through the UI services.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/Win32Types.h"

class CNifDoc;

namespace qvdialogs {

inline constexpr UINT IDS_PASSWORD_CHANGE_RESERVED = 18302;
inline constexpr UINT IDS_PASSWORD_CHANGE_PENDING = 18303;

// What the change dialog answers on OK (its OK already refused a new
// password the service would refuse).
struct PasswordChangeInput {
  std::string current;
  std::string newPassword;
  bool alreadyChanged = false;
};

struct PasswordChangeDialogs {
  // false: cancelled.
  std::function<bool(PasswordChangeInput& input)> change;
  std::function<bool(std::string& confirmation)> confirm;
};

// The installed dialogs; without them the command is cancelled at once.
void SetPasswordChangeDialogs(PasswordChangeDialogs dialogs);
const PasswordChangeDialogs& GetPasswordChangeDialogs();

// What the command changes: the application's password, the document (its
// stored password) and the patrol's reserved new password (a NUL-ended buffer).
struct PasswordChangeTarget {
  std::string& appPassword;
  CNifDoc& doc;
  char* reserved;
  size_t reservedSize;
};

enum class PasswordChangeResult { cancelled, refused, changed, reserved };

// The whole command; the entered texts are wiped before it returns.
PasswordChangeResult ChangeServicePassword(PasswordChangeTarget& target);

// The new-password check of the change dialog's OK: false after message 18304.
bool AcceptNewServicePassword(const std::string& newPassword);

}  // namespace qvdialogs
