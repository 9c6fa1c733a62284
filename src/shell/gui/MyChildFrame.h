// The base of every MDI child window of the open user: a QMdiSubWindow that
// takes a saved placement while windows are restored, remembers the last
// state a child was sized to (normal or maximised) for the next one, keeps
// its own normal rectangle and carries the window number a save orders by.
// It knows nothing of what it shows.
#pragma once

#include <QMdiSubWindow>
#include <QRect>

#include "platform/Win32Types.h"

class CNifDoc;

class CMyChildFrame : public QMdiSubWindow {
 public:
  // kind: DocumentShell's frame kind (1 browser, 2 terminal, 3 event log).
  CMyChildFrame(int kind, CNifDoc* doc, QWidget* parent = nullptr);
  ~CMyChildFrame() override;

  int Kind() const { return kind_; }
  CNifDoc* Document() const { return doc_; }

  // Shows the frame (a show command; -1 the remembered state) and makes it active.
  virtual void ActivateFrame(int show);
  // The window title; the base shows the document's title.
  virtual void OnUpdateFrameTitle();
  // The number the title shows among frames of the same kind (0 none).
  void SetTitleNumber(int number);
  int TitleNumber() const { return titleNumber_; }

  // Takes *counter as the window number and increments it.
  void SetWindowNumber(int* counter) { windowNumber_ = (*counter)++; }
  int WindowNumber() const { return windowNumber_; }
  void ResetWindowNumber() { windowNumber_ = 0; }

  WINDOWPLACEMENT GetPlacement() const;
  QRect NormalRect() const { return normal_; }

  // Process-wide child state.
  static int RememberedShowState() { return remembered_; }
  static void SetRestoring(bool restoring) { restoring_ = restoring ? -1 : 0; }
  static bool IsRestoring() { return restoring_ == -1; }
  static void SetSharedPlacement(const WINDOWPLACEMENT& placement) { shared_ = placement; }
  // Back to the start-up state (tests).
  static void ResetChildState();

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyPlacement(const WINDOWPLACEMENT& placement);
  void KeepNormalRect();

  int kind_;
  CNifDoc* doc_;
  int windowNumber_ = 0;
  int titleNumber_ = 0;
  QRect normal_;
  QPoint minPosition_{-1, -1};

  static int remembered_;
  static int restoring_;
  static WINDOWPLACEMENT shared_;
};
