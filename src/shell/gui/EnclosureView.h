// The attachment pane under the message pane: large icons, one per
// attachment, either the attachments found in the shown text (decoded mode)
// or the local files the entry's file path lists (composing, downloaded and
// sent binary items). Opens, saves, adds, removes and renames them.
#pragma once

#include <QListView>
#include <QStandardItemModel>

#include <string>
#include <vector>

#include "shell/core/EnclosureFiles.h"
#include "shell/gui/BrowserPanes.h"
#include "shell/gui/base/CommandRouter.h"
#include "store/DocumentView.h"

class CNifDoc;
class CSplitterFrame;
class QMenu;

class CEnclosureView final : public QListView, public EnclosurePaneApi, public DocumentView, public gui::CommandTarget {
 public:
  static constexpr UINT kCmdOpen = 32970;
  static constexpr UINT kCmdSaveAs = 32972;
  static constexpr UINT kCmdAddAttachment = 32977;
  static constexpr UINT kCmdDelete = 32771;
  static constexpr UINT kCmdRename = 32770;
  static constexpr UINT kCmdNextPane = 57680;
  static constexpr UINT kCmdPrevPane = 57681;
  static constexpr UINT kCmdNextItem = 32812;
  static constexpr UINT kCmdPrevItem = 32871;

  CEnclosureView(CNifDoc& doc, CSplitterFrame& frame, QWidget* parent = nullptr);
  ~CEnclosureView() override;

  void Fill();
  void Refill() override { Fill(); }
  void OnHint(uint32_t hint, const HintObject& object) override;
  EnclosureMode Mode() const;
  int Count() const { return model_.rowCount(); }
  QString ItemText(int row) const;
  QIcon ItemIcon(int row) const;
  int Selected() const;
  void Select(int row);
  const std::vector<std::string>& Paths() const { return paths_; }

  void Open();
  void SaveAs();
  void Delete();
  // Starts editing the selected label (downloaded mode only).
  void StartRename();
  // The label's edit ended with a text (UTF-16 as typed).
  void FinishRename(int row, const QString& text);
  QMenu* ContextMenu();

  bool HasCommand(UINT id) const override;
  void OnCommand(UINT id) override;
  bool OnUpdateCommand(gui::CmdUI& ui) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QIcon IconForName(const QString& name) const;
  QIcon IconForFile(const std::string& path) const;
  void FillMenu();

  CNifDoc& doc_;
  CSplitterFrame& frame_;
  QStandardItemModel model_;
  std::vector<std::string> paths_;
  bool filling_ = false;
  bool editing_ = false;
  int keepSelection_ = -1;  // the row Delete chose, kept across the refill it causes
  QMenu* menu_ = nullptr;
};
