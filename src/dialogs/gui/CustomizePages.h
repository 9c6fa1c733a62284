// The pages of the customize sheet over a CustomizeValues copy: each page
// fills its controls from the copy and writes them back when it is left (or
// the sheet confirmed while it is shown). Also the web-browser dialog of the
// link page and the login folder page.
#pragma once

#include <QSpinBox>

#include <array>
#include <string>

#include "dialogs/core/CustomizeValues.h"
#include "dialogs/gui/kit/PropertyPage.h"
#include "shell/gui/base/HelpDialog.h"

class CByteLimitValidator;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// An up-down control over a whole number: its arrows keep to [low, high];
// any digits can be typed and a value outside is refused on leaving with the
// range message.
class CRangeSpinBox final : public QSpinBox {
 public:
  CRangeSpinBox(int low, int high, QWidget* parent);
  QValidator::State validate(QString& input, int& pos) const override;
  void stepBy(int steps) override;
  QLineEdit* Edit() const { return lineEdit(); }
  // The range message in a box and the focus here; false on a refusal.
  bool Check() const;

 private:
  int low_;
  int high_;
  CByteLimitValidator* range_;
};

class CEditorPage final : public CMyPropertyPage {
 public:
  explicit CEditorPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void OnReset() override;

 private:
  CustomizeValues& values_;
  CRangeSpinBox* normal_ = nullptr;
  CRangeSpinBox* quote_ = nullptr;
  CRangeSpinBox* tab_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QCheckBox* wordWrap_ = nullptr;
};

class CKinsokuPage final : public CMyPropertyPage {
 public:
  explicit CKinsokuPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void OnReset() override;

 private:
  void UpdateEnabling();
  CustomizeValues& values_;
  QCheckBox* on_ = nullptr;
  QLineEdit* begin_ = nullptr;
  QLineEdit* end_ = nullptr;
};

// A check box, an edit and a list of words with add and delete: the
// face-wrap and highlight pages.
class CWordListPage : public CMyPropertyPage {
 public:
  struct Shape {
    UINT templateId;
    UINT captionId;
    int checkId;
    UINT checkText;
    int editChars;  // characters the edit takes
    bool (*valid)(const std::vector<std::string>& words, size_t* bad);
    UINT refusal;  // message of a word too long
  };
  CWordListPage(const Shape& shape, bool& enabled, std::vector<std::string>& words);
  bool OnInitDialog() override;
  bool OnKillActive() override;
  void UpdateControls();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CommitEdit(QListWidgetItem* item);
  void OnAdd();
  void OnDelete();

  Shape shape_;
  bool& enabled_;
  std::vector<std::string>& words_;
  QCheckBox* check_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
};

class CFaceWrapPage final : public CWordListPage {
 public:
  explicit CFaceWrapPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
};

class CHilitePage final : public CWordListPage {
 public:
  explicit CHilitePage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
};

class CLogPage final : public CMyPropertyPage {
 public:
  explicit CLogPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void ShowModeFields(int mode);
  void UpdateExample();

 private:
  CustomizeValues& values_;
  QButtonGroup* mode_ = nullptr;
  QLineEdit* file_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QLabel* prefixLabel_ = nullptr;
  QLabel* exampleLabel_ = nullptr;
  QLabel* example_ = nullptr;
};

class CPathPage final : public CMyPropertyPage {
 public:
  explicit CPathPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnKillActive() override;

 private:
  CustomizeValues& values_;
  QLineEdit* download_ = nullptr;
  QLineEdit* log_ = nullptr;
};

class CFontPage final : public CMyPropertyPage {
 public:
  explicit CFontPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  void OnReset() override;

 private:
  void Change(LOGFONT& lf, bool fixedOnly);
  void UpdateSamples();
  CustomizeValues& values_;
  QLabel* tree_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* print_ = nullptr;
};

class CLinkPage final : public CMyPropertyPage {
 public:
  explicit CLinkPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void OnReset() override;
  void OnWebBrowser();

 private:
  CustomizeValues& values_;
  std::array<QCheckBox*, 5> checks_{};
};

// The web browser's command line and DDE names (kept and shown; links are
// opened through the command line or the desktop's opener, never DDE).
struct WebBrowserValues {
  bool useDde = false;
  std::string command;
  std::string application;
  std::string topic;
  std::string message;
};

class CWebBrowserDialog final : public gui::CHelpDialog {
 public:
  CWebBrowserDialog(const WebBrowserValues& values, QWidget* parent);
  const gui::HelpIdPair* GetHelpIds() const override;
  const WebBrowserValues& Values() const { return values_; }
  void accept() override;
  void OnReset();

 private:
  void Show();
  void UpdateEnabling();
  WebBrowserValues values_;
  QCheckBox* dde_ = nullptr;
  QLineEdit* command_ = nullptr;
  QLineEdit* message_ = nullptr;
  QLineEdit* application_ = nullptr;
  QLineEdit* topic_ = nullptr;
};

class CMiscPage final : public CMyPropertyPage {
 public:
  explicit CMiscPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void OnReset() override;

 private:
  CustomizeValues& values_;
  std::array<QCheckBox*, 12> checks_{};
};

class CAdvancedPage final : public CMyPropertyPage {
 public:
  explicit CAdvancedPage(CustomizeValues& values);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void OnReset() override;

 private:
  void Show(const customize::AdvancedValues& v);
  CustomizeValues& values_;
  CRangeSpinBox* timeout_ = nullptr;
  CRangeSpinBox* idle_ = nullptr;
  QCheckBox* placeTip_ = nullptr;
  QCheckBox* subTip_ = nullptr;
};

// The login folder sheet's one page: the folder must pass the checker.
class CLoginPath final : public CMyPropertyPage {
 public:
  explicit CLoginPath(std::string& folder);
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnKillActive() override;

 private:
  std::string& folder_;
  QLineEdit* edit_ = nullptr;
};
