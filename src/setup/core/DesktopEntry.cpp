/*
 * Builds the menu entry's text, passing each path through the escaping its key needs: Icon gets
 * the value escapes alone, Exec gets quoting first and the value escapes on top.
 */
#include "setup/core/DesktopEntry.h"

namespace qv::setup {

std::string EscapeEntryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  // Readers drop blanks after the "=", so a leading space has to be written as \s to survive.
  if (!out.empty() && out[0] == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string ExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Backslashes added by the quoting are doubled here: a$b becomes "a\$b" and then "a\\$b". A
  // reader undoes the two layers in reverse order.
  return EscapeEntryValue(quoted);
}

std::string DesktopEntryText(const std::string& execPath, const std::string& iconPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quorvel\n"
         "Comment=Quorvel\n"
         "Exec=" +
         ExecArgument(execPath) +
         "\n"
         "Icon=" +
         EscapeEntryValue(iconPath) +
         "\n"
         "Categories=Network;\n"
         "Terminal=false\n";
}

}  // namespace qv::setup
