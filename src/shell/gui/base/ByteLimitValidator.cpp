/*
 * Checks an edit's text in a fixed order: upper-casing, the digit test, the CP932 test, then the
 * byte limit, each step working on what the one before left. The range is not enforced while
 * typing: validate only reports Intermediate for a number outside it, and CheckInteger shows the
 * refusal once the text is complete. Both get their verdict from Refusal, so they cannot disagree.
 */
#include "shell/gui/base/ByteLimitValidator.h"

#include <QLineEdit>

#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"

namespace {

constexpr UINT kIdsIntegerRange = 65152;
constexpr UINT kIdsInteger = 65153;

// -1 stands for text without a CP932 form; validate has refused such text before it measures.
int Cp932Bytes(const QString& text) {
  const std::optional<std::string> bytes = gui::ToCp932(text);
  return bytes ? static_cast<int>(bytes->size()) : -1;
}

}  // namespace

CByteLimitValidator::CByteLimitValidator(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}

void CByteLimitValidator::SetIntegerRange(int low, int high) {
  integer_ = true;
  low_ = low;
  high_ = high;
}

QValidator::State CByteLimitValidator::validate(QString& input, int& pos) const {
  if (upper_) {
    for (QChar& c : input) {
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    }
  }
  if (integer_) {
    for (int i = 0; i < input.size(); ++i) {
      const bool digit = input[i] >= QLatin1Char('0') && input[i] <= QLatin1Char('9');
      // A minus passes only as the first character and only when the range reaches below 0.
      const bool minus = i == 0 && input[i] == QLatin1Char('-') && low_ < 0;
      if (!digit && !minus) {
        qv::Ui().MessageBeep(MB_OK);
        return Invalid;
      }
    }
  }
  if (!gui::ToCp932OrRefuse(input)) return Invalid;
  // Over the limit: what was put in ends at the cursor; drop it from there back,
  // a whole character at a time (a surrogate pair never splits).
  while (Cp932Bytes(input) > bytes_ && pos > 0) {
    // With a limit of 4, あ (2 bytes) typed after "abc" gives 5 bytes and pos 4; one character
    // goes, 3 bytes stay and pos is 3.
    int from = pos - 1;
    if (from > 0 && input[from].isLowSurrogate() && input[from - 1].isHighSurrogate()) --from;
    input.remove(from, pos - from);
    pos = from;
  }
  // Still over with the cursor at 0: nothing is left before it to drop.
  if (Cp932Bytes(input) > bytes_) {
    qv::Ui().MessageBeep(MB_OK);
    return Invalid;
  }
  // Intermediate keeps a half-typed number such as "-" in the edit; Invalid would block the way to
  // a good value.
  return integer_ && Refusal(input) ? Intermediate : Acceptable;
}

std::optional<QString> CByteLimitValidator::Refusal(const QString& text) const {
  if (!integer_) return std::nullopt;
  bool ok = false;
  // Read as 64 bits, so a number just beyond int still gets the range message; empty text or a
  // lone minus fails here and gets the plain number message.
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok) return gui::LoadText(kIdsInteger);
  if (value < low_ || value > high_) {
    return gui::LoadText(kIdsIntegerRange).arg(low_).arg(high_);
  }
  return std::nullopt;
}

bool CByteLimitValidator::CheckInteger(QLineEdit* edit) const {
  const std::optional<QString> refusal = Refusal(edit->text());
  if (!refusal) return true;
  qv::Ui().MessageBox(gui::ToCp932(*refusal).value_or(std::string()), MB_OK | MB_ICONEXCLAMATION);
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
  return false;
}
