/*
 * Converts text between CP932 bytes and QString by way of UTF-8. Towards the widgets a failed
 * strict conversion falls back to the lenient one, so something is shown; from the widgets there
 * is no fallback and the caller gets nothing.
 */
#include "shell/gui/base/GuiText.h"

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"

namespace gui {

QString FromCp932(std::string_view cp932) {
  if (auto utf8 = qv::Cp932ToUtf8Strict(cp932)) return QString::fromStdString(*utf8);
  return QString::fromStdString(qv::Cp932ToUtf8(cp932));
}

std::optional<std::string> ToCp932(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return qv::Utf8ToCp932Strict(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::optional<std::string> ToCp932OrRefuse(const QString& text) {
  auto bytes = ToCp932(text);
  if (!bytes) {
    qv::Ui().MessageBeep(MB_OK);
    qv::Ui().SetStatusText(qv::LoadString(kIdsNoCp932Form));
  }
  return bytes;
}

QString LoadText(UINT id) { return FromCp932(qv::LoadString(id)); }

QString MenuText(std::string_view cp932) {
  std::string bytes(cp932);
  // The bytes "(" 0x1E "F" 0x1F "F" ")" become "(&F)": everything from 0x1E up to the closing
  // bracket is replaced.
  for (size_t at = bytes.find('\x1E'); at != std::string::npos; at = bytes.find('\x1E', at)) {
    const size_t close = bytes.find(')', at);
    // An incomplete mark loses only its 0x1E; the search goes on from the same place.
    if (at + 2 >= bytes.size() || bytes[at + 2] != '\x1F' || close == std::string::npos) {
      bytes.erase(at, 1);
      continue;
    }
    bytes.replace(at, close - at, std::string("&") + bytes[at + 1]);
  }
  return FromCp932(bytes);
}

}  // namespace gui
