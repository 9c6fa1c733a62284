/*
 * Prints boxes and beeps to standard error and answers a box at once, so an unattended run does
 * not stop for a user.
 */
#include "ConsoleUi.h"

#include <cstdio>
#include <string>

#include "platform/Cp932.h"

int ConsoleUi::MessageBox(std::string_view text, UINT type) {
  const std::string line = qv::Cp932ToUtf8(text);
  std::fprintf(stderr, "[box] %s\n", line.c_str());
  // The low four bits select the button set; icon flags lie above them.
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
  }
}

void ConsoleUi::MessageBeep(UINT) { std::fprintf(stderr, "[beep]\n"); }
