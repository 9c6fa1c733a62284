/*
 * Runs the password change command through two installed dialogs and leaves the outcome in the
 * caller's target. A reservation still waiting must first be given up; then the change dialog
 * supplies the texts, the current password is compared with the application's, and the
 * confirmation with the new one. The result goes either into the application and the document or
 * into the reserved buffer. SetPasswordChangeDialogs has to run earlier, because a missing hook
 * ends the command as cancelled.
 */
#include "dialogs/core/PasswordChange.h"

#include <algorithm>
#include <cstring>

#include "dialogs/core/NewUserRules.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "store/NifDoc.h"
#include "store/Syntax.h"

namespace qvdialogs {

namespace {

constexpr size_t kMaxPasswordBytes = 24;

PasswordChangeDialogs& Installed() {
  static PasswordChangeDialogs dialogs;
  return dialogs;
}

void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// Wipes what was entered however the command ends.
struct EnteredTexts {
  PasswordChangeInput input;
  std::string confirmation;
  ~EnteredTexts() {
    Wipe(input.current);
    Wipe(input.newPassword);
    Wipe(confirmation);
  }
};

void Show(UINT id, UINT type) { qv::Ui().MessageBox(qv::LoadString(id), type); }

}  // namespace

void SetPasswordChangeDialogs(PasswordChangeDialogs dialogs) { Installed() = std::move(dialogs); }
const PasswordChangeDialogs& GetPasswordChangeDialogs() { return Installed(); }

bool AcceptNewServicePassword(const std::string& newPassword) {
  if (IsValidServicePassword(newPassword)) return true;
  Show(IDS_BAD_SERVICE_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

PasswordChangeResult ChangeServicePassword(PasswordChangeTarget& target) {
  const PasswordChangeDialogs& dialogs = Installed();
  // A first byte other than NUL marks a waiting reservation. Yes erases it before the dialogs
  // open, so cancelling them afterwards does not bring it back.
  if (target.reserved && target.reservedSize > 0 && target.reserved[0] != '\0') {
    const int answer = qv::Ui().MessageBox(qv::LoadString(IDS_PASSWORD_CHANGE_PENDING), MB_YESNO | MB_ICONEXCLAMATION);
    if (answer != IDYES) return PasswordChangeResult::cancelled;
    std::memset(target.reserved, 0, target.reservedSize);
  }
  EnteredTexts entered;
  if (!dialogs.change || !dialogs.change(entered.input)) return PasswordChangeResult::cancelled;
  if (entered.input.current != target.appPassword) {
    Show(IDS_WRONG_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
    return PasswordChangeResult::refused;
  }
  if (!dialogs.confirm || !dialogs.confirm(entered.confirmation)) return PasswordChangeResult::cancelled;
  if (entered.confirmation != entered.input.newPassword) {
    Show(IDS_WRONG_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
    return PasswordChangeResult::refused;
  }
  // The confirmation was compared at full length; only now is the text cut, so 30 entered bytes
  // become 24.
  const std::string_view wanted = std::string_view(entered.input.newPassword)
                                      .substr(0, std::min(entered.input.newPassword.size(), kMaxPasswordBytes));
  if (entered.input.alreadyChanged) {
    target.appPassword.assign(wanted);
    target.doc.TakeChangedPassword(wanted);
    return PasswordChangeResult::changed;
  }
  // Recording a finished change works without a buffer; only a reservation needs one.
  if (!target.reserved || target.reservedSize == 0) return PasswordChangeResult::cancelled;
  // One byte is kept for the terminator: a 16-byte buffer takes at most 15 bytes. Clearing the
  // whole buffer first supplies that NUL.
  const size_t n = std::min(wanted.size(), target.reservedSize - 1);
  std::memset(target.reserved, 0, target.reservedSize);
  std::memcpy(target.reserved, wanted.data(), n);
  Show(IDS_PASSWORD_CHANGE_RESERVED, MB_OK | MB_ICONINFORMATION);
  return PasswordChangeResult::reserved;
}

}  // namespace qvdialogs
