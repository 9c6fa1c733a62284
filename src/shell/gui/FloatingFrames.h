// The two floating tool windows of the main frame: the properties window
// and the address book. Each hosts its sheet at (0, 0) and is sized to it;
// closing hides it, and focus and activation go on to the sheet. The sheets
// come from makers set by their own code; a frame whose sheet cannot be made
// is not made (the main frame tries again at the next command).
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIDInfo;
class CNifDoc;
struct CItemRecord;

// What the main frame asks of the hosted properties sheet.
class PropertySheetWidget : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void SetPinned(int pinned) { (void)pinned; }
  // Pinned and shown again (a saved state of open).
  virtual void PinAndShow() {}
  virtual void ShowEmptySelection() {}
  // The event log's properties (the event-log view has the focus).
  virtual void ShowEventLogProperties() {}
  // The terminal's properties (the terminal view has the focus).
  virtual void ShowTerminalProperties() {}
  // A view's selection (the caller keeps the request); callerFrame: the
  // browser frame of a subject tree, else null.
  virtual void ShowItemProperties(const CItemRecord* request, QWidget* callerFrame) {
    (void)request;
    (void)callerFrame;
  }
  virtual void InsertAddress(const std::string& address) { (void)address; }
  // The close box: the sheet hides its window.
  virtual void OnFrameClose() { window()->hide(); }
  virtual void UpdateControls() {}
};

// What the main frame asks of the hosted address-book sheet.
class AddressSheetWidget : public QWidget {
 public:
  using QWidget::QWidget;
  // The open document's address book, or none.
  virtual void SetList(std::vector<std::unique_ptr<CIDInfo>>* entries) { (void)entries; }
  virtual void AddEntry(const std::string& name, const std::string& id, const std::string& memo) {
    (void)name;
    (void)id;
    (void)memo;
  }
  virtual void UpdateControls() {}
};

class CPropertyFrame final : public QWidget {
 public:
  // Null when the sheet cannot be made.
  using SheetMaker = std::function<PropertySheetWidget*(QWidget* parent, int pinned)>;
  static void SetSheetMaker(SheetMaker maker);
  // The frame, or null when no sheet can be made.
  static CPropertyFrame* Create(QWidget* owner, int pinned);
  PropertySheetWidget* Sheet() const { return sheet_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CPropertyFrame(QWidget* owner, int pinned);
  PropertySheetWidget* sheet_ = nullptr;
  int pinned_ = 0;
};

class CIDListFrame final : public QWidget {
 public:
  using SheetMaker = std::function<AddressSheetWidget*(QWidget* parent)>;
  static void SetSheetMaker(SheetMaker maker);
  static CIDListFrame* Create(QWidget* owner, CNifDoc* doc);
  AddressSheetWidget* Sheet() const { return sheet_; }
  void SetDocument(CNifDoc* doc) { doc_ = doc; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CIDListFrame(QWidget* owner, CNifDoc* doc);
  AddressSheetWidget* sheet_ = nullptr;
  CNifDoc* doc_ = nullptr;
};
