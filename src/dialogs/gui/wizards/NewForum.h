// The forum wizard's list page: the forums of the user's forum list (or the
// shipped one), filtered 300 ms after typing and sorted by a column, with a
// way to enter a forum that is not listed; and that way's small dialog.
#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/core/ForumList.h"
#include "dialogs/gui/kit/PropertyPage.h"
#include "shell/gui/base/HelpDialog.h"

class CNifDoc;
class ImageStrip;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;

// The rows the filter shows, refilled (never a proxy) so the byte sort holds.
class ForumListModel final : public QAbstractTableModel {
 public:
  ForumListModel(const std::vector<qvdialogs::ForumEntry>& entries, const ImageStrip* placeImages, QObject* parent);

  // After the entries were read: the index the refills use is made again.
  void EntriesChanged();
  void Refill(const std::string& filter, int sortColumn);
  // The entry of a row (-1 outside).
  int EntryAt(int row) const;
  int Refills() const { return refills_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const std::vector<qvdialogs::ForumEntry>& entries_;
  const ImageStrip* images_;
  std::unique_ptr<qvdialogs::ForumListIndex> index_;
  std::vector<int> shown_;
  int refills_ = 0;
};

class CNewForum final : public CMyPropertyPage {
 public:
  static constexpr UINT kTemplateId = 117;
  static constexpr int kIdList = 119;
  static constexpr int kIdFilter = 263;
  static constexpr int kIdDescription = 381;
  static constexpr int kIdOther = 166;
  static constexpr int kFilterDelayMs = 300;

  // The user's list is looked for in the document's user folder, the shipped
  // FORUM.LST in programFolder.
  CNewForum(CNifDoc& doc, const std::string& programFolder, const ImageStrip* placeImages);
  ~CNewForum() override;

  const gui::HelpIdPair* GetHelpIds() const override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  // The other-forum dialog's result as button 166 takes it.
  void TakeOtherForum(const std::string& shortName, const std::string& name);

  QTreeView* List() const { return list_; }
  ForumListModel* Model() const { return model_; }
  QLineEdit* Filter() const { return filter_; }
  QPlainTextEdit* Description() const { return description_; }
  QPushButton* OtherButton() const { return other_; }
  QTimer* FilterTimer() const { return timer_; }
  const std::vector<qvdialogs::ForumEntry>& Entries() const { return entries_; }

  std::string m_strShortName;
  std::string m_strName;
  int m_nSortColumn = 0;
  int m_bResetOnActivation = 0;

 private:
  void Refill();
  void OnSelectionChanged();
  void OnOther();
  void SetButtons(bool back);
  std::string FilterBytes() const;

  CNifDoc& doc_;
  std::string programFolder_;
  std::vector<qvdialogs::ForumEntry> entries_;
  std::unique_ptr<char[]> entryText_;  // the bytes the entries view
  QTreeView* list_;
  ForumListModel* model_;
  QLineEdit* filter_;
  QPlainTextEdit* description_;
  QPushButton* other_;
  QTimer* timer_;
};

class COtherForumDialog final : public gui::CHelpDialog {
 public:
  static constexpr UINT kTemplateId = 20554;
  static constexpr int kIdName = 112;
  static constexpr int kIdShortName = 113;

  explicit COtherForumDialog(QWidget* parent = nullptr);

  const gui::HelpIdPair* GetHelpIds() const override;
  int DoModal() { return exec(); }
  void accept() override;

  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* ShortNameEdit() const { return shortName_; }
  QPushButton* OkButton() const { return ok_; }

  std::string m_strName;
  std::string m_strShortName;

 private:
  QLineEdit* name_;
  QLineEdit* shortName_;
  QPushButton* ok_;
};
