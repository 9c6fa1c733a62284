// The user document's stored password after a change made on the host.
#include <algorithm>

#include "store/NifDoc.h"
#include "store/PasswordBlock.h"

BOOL CNifDoc::TakeChangedPassword(std::string_view password) {
  m_strPassword.assign(password.substr(0, std::min(password.size(), kMaxPasswordBytes)));
  m_dwPasswordDerived = DerivePasswordValues(m_strPassword);
  SetModifiedFlag(TRUE);
  if (m_strPathName.empty()) return FALSE;
  return SaveArchive(m_strPathName);
}
