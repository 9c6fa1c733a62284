// The query sheet: the word, date and kind pages of a search, with its own
// start and abort buttons, a spinner while the search runs and a status
// line. Start stores the pages' values into the document and starts the
// search thread; its end notice comes back to OnQueryDone, which closes the
// sheet with OK when there are hits.
#pragma once

#include <QWidget>

#include <list>
#include <string>

#include "dialogs/gui/kit/PropertySheet.h"
#include "shell/core/QuerySheetTarget.h"

class CNifDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace qv {
class UiChannel;
}

// A small spinner painted on a timer, in place of a movie.
class CQueryAnimation final : public QWidget {
 public:
  explicit CQueryAnimation(QWidget* parent = nullptr);
  void Play();  // from the first frame, repeatedly
  void Stop();
  bool IsPlaying() const;
  int Frame() const { return frame_; }
  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer* timer_;
  int frame_ = 0;
};

class CQueryWordPage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20633;
  static constexpr int kIdWord = 390;
  static constexpr int kIdSubPlaces = 392;
  static constexpr int kIdTitlesOnly = 393;
  static constexpr int kIdMatchCase = 394;
  static constexpr int kWordBytes = 60;

  CQueryWordPage();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SetLocked(bool locked);

  QComboBox* Combo() const { return combo_; }
  std::string m_strWord;
  std::list<std::string> m_history;
  BOOL m_bMatchCase = FALSE;
  BOOL m_bSubPlaces = TRUE;
  BOOL m_bTitlesOnly = FALSE;

 private:
  QComboBox* combo_ = nullptr;
  QCheckBox* matchCase_;
  QCheckBox* subPlaces_;
  QCheckBox* titlesOnly_;
};

class CQueryDatePage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20634;
  static constexpr int kIdAll = 399;
  static constexpr int kIdRange = 400;
  static constexpr int kIdMonthsMode = 401;
  static constexpr int kIdMonths = 402;
  static constexpr int kIdDaysMode = 403;
  static constexpr int kIdDays = 404;
  static constexpr int kIdFrom = 405;
  static constexpr int kIdTo = 406;

  CQueryDatePage();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnKillActive() override;
  bool DoDataExchange(bool save) override;
  // The date check of mode 1: 1117 and the focus on a refusal.
  bool CheckDates();
  void SetLocked(bool locked);
  QLineEdit* Edit(int id) const;
  QRadioButton* Radio(int mode) const;
  QSpinBox* Spin(int id) const;

  int m_nMode = 0;
  int m_nMonths = 1;
  int m_nDays = 7;
  FILETIME m_from{};
  FILETIME m_to{};

 private:
  void EnableModeFields();
  int CheckedMode() const;
  QRadioButton* radios_[4];
  QLineEdit* from_;
  QLineEdit* to_;
  QSpinBox* months_;
  QSpinBox* days_;
  bool locked_ = false;
};

class CQueryKindPage final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplate = 20635;
  static constexpr int kIdKind = 410;
  static constexpr int kKinds = 15;

  CQueryKindPage();
  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  void SetLocked(bool locked);
  QComboBox* Combo() const { return combo_; }

  int m_nKind = -1;

 private:
  QComboBox* combo_;
};

class CQuerySheet final : public CMyPropertySheet, public QuerySheetTarget {
 public:
  static constexpr int kIdStart = 182;
  static constexpr int kIdAbort = 183;
  static constexpr int kIdAnimation = 184;
  static constexpr int kIdStatus = 140;

  // The pages are loaded from the document's settings.
  CQuerySheet(CNifDoc& doc, QWidget* parent = nullptr);
  ~CQuerySheet() override;

  // Where the search's end notice is posted (null: the main frame's, whose
  // router hands it to the sheet while it runs).
  void SetListener(qv::UiChannel* listener) { listener_ = listener; }
  int DoModal();

  void OnStart();
  void OnAbort();
  void OnQueryDone(intptr_t result) override;
  bool IsSearching() const { return searching_; }

  CQueryWordPage& WordPage() { return word_; }
  CQueryDatePage& DatePage() { return date_; }
  CQueryKindPage& KindPage() { return kind_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* AbortButton() const { return abort_; }
  QLabel* Status() const { return status_; }
  CQueryAnimation* Animation() const { return animation_; }

  void reject() override;

 private:
  void SetSearching(bool searching);

  CNifDoc& doc_;
  CQueryWordPage word_;
  CQueryDatePage date_;
  CQueryKindPage kind_;
  QPushButton* start_;
  QPushButton* abort_;
  QLabel* status_;
  CQueryAnimation* animation_;
  qv::UiChannel* listener_ = nullptr;
  bool searching_ = false;
};

// Registers the sheet as the one the document's query runs.
void RegisterQuerySheet();
