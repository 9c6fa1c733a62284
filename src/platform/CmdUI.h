// The state of one command's user-interface item (a menu item or a tool-bar
// button) as its update handler sets it: enabled, checked, the radio mark and,
// for a menu item, its text. The GUI binds it to its actions; tests record it.
#pragma once

#include <string>

#include "platform/Win32Types.h"

class CCmdUI {
 public:
  explicit CCmdUI(UINT id = 0) : m_nID(id) {}
  virtual ~CCmdUI() = default;

  virtual void Enable(bool on = true) = 0;
  virtual void SetCheck(int check = 1) = 0;
  virtual void SetRadio(bool on = true) = 0;
  virtual void SetText(const std::string& text) = 0;
  // A menu item shows a text; a tool-bar button does not.
  virtual bool IsMenuItem() const { return false; }
  // The item's text as it stands (CP932), for a menu item.
  virtual std::string GetText() const { return {}; }

  UINT m_nID;
};
