// The message pane inside the browser frame: what the pane asks of its
// frame, answered by CSplitterFrame, and the pane made for a frame.
#pragma once

#include <QObject>

#include "textview/gui/MsgView.h"

class CSplitterFrame;

class SplitterMsgPaneFrame final : public QObject, public MsgPaneFrame {
 public:
  explicit SplitterMsgPaneFrame(CSplitterFrame& frame) : frame_(frame) {}

  int GetDisplayMode() const override;
  CComDoc* GetComposition() const override;
  bool IsEditingTemplate() const override;
  std::string GetLine(int line) const override;
  int GetLineCount() const override;
  void MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const override;
  void ClampPosition(int* outColumn, int* outLine, int column, int line, TextPosition* position) const override;
  void StoreCompositionLineCount() override;
  void LoadMessage(int index) override;
  bool IsCurrentEntry(const CItem* place, int index) const override;
  int GetCurrentIndex() const override;
  void ActivatePane(int code) override;
  bool HasEnclosurePane() const override;
  void ClearItemTemplate() override;
  bool ToggleReservation() override;
  bool HasReservationToggle() const override;
  std::string CurrentTitle() const override;
  bool UpdateCommand(gui::CmdUI& ui) override;
  void RunCommand(UINT id) override;
  bool OnSpaceKey(UINT flags) override;
  // The links' actions: a library of the forum and a download in it, a
  // jump to a message number, a new mail to an address.
  bool HasLibraryAction() const override { return true; }
  bool SelectLibrary(int library) override;
  void ReserveDownload(int file) override;
  bool HasJumpAction() const override { return true; }
  void JumpToNumber(int number) override;
  bool HasMailAction() const override { return true; }
  void ReserveMail(bool newMail, bool binary, const std::string& destination) override;

 private:
  CSplitterFrame& frame_;
};

// A message pane for the frame; the pane owns its link to the frame.
CMsgView* MakeMessagePane(CSplitterFrame& frame);
