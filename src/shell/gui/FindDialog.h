// The program's find state and its modeless find dialog. One state serves
// every window that finds text: the dialog while it is open, the last text,
// the match-case flag and the direction (down at first).
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QCheckBox;
class QPushButton;
class QLineEdit;
class QRadioButton;

class CFindDialog final : public QDialog {
 public:
  // The texts are Unicode; the state keeps CP932.
  explicit CFindDialog(QWidget* parent = nullptr);

  void SetFindText(const QString& text);
  QString FindText() const;
  bool MatchCase() const;
  bool SearchDown() const;
  void SetMatchCase(bool on);
  void SetSearchDown(bool down);

  // "次を検索": the text (CP932), the direction and the case flag.
  std::function<void(const std::string& text, bool down, bool matchCase)> onFindNext;

  QLineEdit* TextEdit() const { return edit_; }
  // Presses "次を検索" (what the button does).
  void FindNext();

 private:
  QLineEdit* edit_;
  QCheckBox* matchCase_;
  QRadioButton* up_;
  QRadioButton* down_;
  QPushButton* findButton_;
};

struct CFindState {
  QPointer<CFindDialog> dialog;
  std::string text;        // CP932
  std::string secondText;  // CP932 (a replacement, unused by the finders)
  bool matchCase = false;
  bool searchDown = true;

  static CFindState& Instance();
  // Stores a search; false (nothing stored) for an empty text.
  bool Store(const std::string& findText, bool down, bool caseFlag);
  // The dialog, open and in front: an open one is raised; otherwise a new
  // one is made with the text and the last direction and case.
  CFindDialog* Open(QWidget* parent, const std::string& initialText);
  void Close();
};
