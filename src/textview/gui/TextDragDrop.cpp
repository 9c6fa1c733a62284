/*
 * Packs a selection for a drag as both Unicode text and raw CP932 bytes, and reads such data back
 * when something is dropped. A drop is first classified and then decoded; the private type is
 * looked for before plain text in both steps, so text moved within the program keeps its exact
 * bytes. Text from elsewhere has to convert to CP932 as a whole, and when it does not, the first
 * offending character is looked up for the message box.
 */
#include "textview/gui/TextDragDrop.h"

#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "textview/gui/TextView.h"

namespace {

bool& DragDropOn() {
  static bool on = false;
  return on;
}

const QString& PrivateType() {
  static const QString type = QString::fromLatin1(kCp932MimeType);
  return type;
}

// Plain text under its bare name or with a charset.
bool HoldsPlainText(const QMimeData& data) {
  const QStringList formats = data.formats();
  return std::any_of(formats.begin(), formats.end(), [](const QString& f) {
    return f == QLatin1String("text/plain") || f.startsWith(QLatin1String("text/plain;"));
  });
}

// "U+XXXX" of the first character without a CP932 form; converted in chunks
// first, so that a long text costs few conversions.
std::string FirstRefused(const QString& text) {
  constexpr qsizetype kChunk = 4096;
  for (qsizetype from = 0; from < text.size(); from += kChunk) {
    qsizetype end = std::min(from + kChunk, text.size());
    if (end < text.size() && text.at(end - 1).isHighSurrogate()) ++end;  // keep a pair whole
    if (gui::ToCp932(text.mid(from, end - from))) {
      // The loop's own step then lands on `end`, even when the chunk grew to 4097 units: 4097 -
      // 4096 + 4096 = 4097.
      from = end - kChunk;
      continue;
    }
    for (qsizetype i = from; i < end;) {
      // A high surrogate is taken together with the unit after it, so that a character beyond
      // U+FFFF is tested and named as one code point, such as U+1F600.
      const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < end ? 2 : 1;
      if (!gui::ToCp932(text.mid(i, n))) {
        const char32_t code = n == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
        return name;
      }
      i += n;
    }
    break;
  }
  // Reached for an empty text, or when each character converts alone although its chunk did not.
  return "U+FFFD";
}

}  // namespace

void SetTextDragDropOn(bool on) { DragDropOn() = on; }
bool IsTextDragDropOn() { return DragDropOn(); }

QMimeData* MakeTextDragData(const std::string& cp932) {
  // The object has no parent, so the caller takes it over.
  auto* data = new QMimeData;
  data->setText(gui::FromCp932(cp932));
  data->setData(PrivateType(), QByteArray(cp932.data(), static_cast<qsizetype>(cp932.size())));
  return data;
}

TextDropKind ClassifyTextDrop(const QMimeData* data) {
  if (!data) return TextDropKind::none;
  if (data->hasFormat(PrivateType()) || HoldsPlainText(*data)) return TextDropKind::text;
  if (!LocalFileUrls(*data).isEmpty()) return TextDropKind::files;
  return TextDropKind::none;
}

std::optional<std::string> DecodeTextDrop(const QMimeData& data, std::string* refused) {
  if (data.hasFormat(PrivateType())) {
    const QByteArray raw = data.data(PrivateType());
    return std::string(raw.constData(), static_cast<size_t>(raw.size()));
  }
  if (!HoldsPlainText(data)) return std::nullopt;
  const QString text = data.text();
  std::optional<std::string> bytes = gui::ToCp932(text);
  if (!bytes && refused) *refused = FirstRefused(text);
  return bytes;
}

void TellRefusedDrop(const std::string& character) {
  std::string message = qv::LoadString(kIdsDropNoCp932Form);
  // A message without %1 is shown as it is.
  if (const size_t at = message.find("%1"); at != std::string::npos) message.replace(at, 2, character);
  qv::Ui().MessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

QList<QUrl> LocalFileUrls(const QMimeData& data) {
  QList<QUrl> files;
  if (!data.hasUrls()) return files;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) files.push_back(url);
  return files;
}
