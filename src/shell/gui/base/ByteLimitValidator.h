// An edit's limit in CP932 bytes (a QLineEdit's own limit counts UTF-16
// units): text with a character CP932 cannot hold is refused whole, text over
// the limit loses what was just put in at the cursor, cut on a whole
// character. Optional upper-case and integer-with-range modes.
#pragma once

#include <QString>
#include <QValidator>

#include <optional>

class QLineEdit;

class CByteLimitValidator final : public QValidator {
 public:
  CByteLimitValidator(int bytes, QObject* parent);

  // ASCII a-z become A-Z as they are typed.
  void SetUpperCase(bool upper) { upper_ = upper; }
  // Digits only; CheckInteger asks for a value in [low, high].
  void SetIntegerRange(int low, int high);

  State validate(QString& input, int& pos) const override;

  // The refusal of a whole text as OK or leaving sees it: the range or the
  // plain number message; nothing when the text is good.
  std::optional<QString> Refusal(const QString& text) const;
  // Refusal shown in a box; the focus goes to the edit. False on a refusal.
  bool CheckInteger(QLineEdit* edit) const;

 private:
  int bytes_;
  bool upper_ = false;
  bool integer_ = false;
  int low_ = 0;
  int high_ = 0;
};
