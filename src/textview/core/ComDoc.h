// The text of one composed message or template while it is open: paragraphs
// broken into display rows, the mapping between display positions (column,
// row) and text positions (offset, paragraph), the editing operations with
// their hints to the panes and their undo records, and the template block
// shown around the body. A UI-thread object without a lock: other threads
// work on the snapshots it hands out.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win32Types.h"
#include "store/ComposedDocument.h"
#include "store/EditorSettings.h"
#include "textview/core/ComDocHint.h"
#include "textview/core/TemplateFields.h"
#include "textview/core/TextParagraph.h"
#include "textview/core/UndoRecord.h"

struct TextPosition {
  int offset = 0;
  int paragraph = 0;
  bool operator==(const TextPosition&) const = default;
};

struct DisplayPosition {
  int column = 0;
  int row = 0;
  bool operator==(const DisplayPosition&) const = default;
};

// The header (first H) and footer (last F) paragraphs that an attached
// template put around the body, its number and the split row it came with.
struct TemplateBlock {
  int headerCount = 0;
  int footerCount = 0;
  int templateNumber = 0;
  int splitRow = 0;
};

// Caret commands.
enum CaretCommand : UINT {
  CMD_CARET_DOWN = 32772,
  CMD_CARET_UP = 32773,
  CMD_CARET_RIGHT = 32774,
  CMD_CARET_LEFT = 32775,
  CMD_CARET_PAGE_DOWN = 32776,
  CMD_CARET_PAGE_UP = 32777,
  CMD_CARET_HOME = 32778,
  CMD_CARET_END = 32779,
  CMD_CARET_DOC_START = 32798,
  CMD_CARET_DOC_END = 32799,
  CMD_SELECT_RIGHT = 32802,
  CMD_SELECT_LEFT = 32803,
  CMD_SELECT_UP = 32804,
  CMD_SELECT_DOWN = 32805,
  CMD_SELECT_PAGE_UP = 32806,
  CMD_SELECT_PAGE_DOWN = 32807,
  CMD_SELECT_HOME = 32808,
  CMD_SELECT_END = 32809,
  CMD_SELECT_DOC_START = 32810,
  CMD_SELECT_DOC_END = 32811,
};

enum PositionMode : int { MAP_CHARACTER = 0, MAP_CARET = 1 };

inline constexpr int kMaxCompositionRows = 536870654;
inline constexpr size_t kMaxUndoRecords = 536870655;
inline constexpr UINT IDS_TOO_MANY_ROWS = 1037;
inline constexpr UINT IDS_TEMPLATE_FIELD_FIRST = 8192;
inline constexpr int kTemplateFieldCount = 18;
inline constexpr int kKindTemplate = -16;

class CComDoc : public ComposedDocument {
 public:
  CComDoc();
  ~CComDoc() override;
  CComDoc(const CComDoc&) = delete;
  CComDoc& operator=(const CComDoc&) = delete;

  // ---- structure
  void OnNewDocument();
  void DeleteContents();
  bool IsEmpty() const override;
  // Replaces the text by these lines (each cut into paragraphs of at most
  // 3,999 bytes), without a record or a hint; the document is unmodified.
  void SetLines(const std::vector<std::string>& lines);
  qvtext::CTextParagraph* InsertEmptyParagraph(int index);
  void Renumber(int fromIndex);
  void RecountRows() override;

  int GetRowCount() const override { return rowTotal_; }
  int GetParagraphCount() const { return static_cast<int>(paragraphs_.size()); }
  const std::string& GetParagraphText(int index) const;
  const qvtext::CTextParagraph& GetParagraph(int index) const { return *paragraphs_[static_cast<size_t>(index)]; }

  // ---- positions
  TextPosition PositionMap(int column, int row, int mode = MAP_CARET, int paragraphHint = -1) const;
  DisplayPosition TextToDisplay(TextPosition position) const;
  DisplayPosition ClampPosition(TextPosition& position, int column, int row) const;
  DisplayPosition MoveCaretHorizontal(TextPosition& position, UINT command) const;
  DisplayPosition MoveCaretVertical(TextPosition& position, int column, int row, int pageColumns, int pageLines,
                                    UINT command) const;
  bool RowEndsParagraph(int row) const;
  // The row's text with tabs expanded, its first byte taken to be at startColumn.
  void GetRowText(std::string& out, int startColumn, int row) const;
  std::string GetRowTextFromStart(int row) const;
  // A text position made valid: clamped to a character start in the text, or
  // the display position's when its paragraph no longer exists.
  TextPosition ValidatePosition(TextPosition position, int column, int row) const;

  // ---- copying and finding
  std::string CopyRangeToGlobal(int startColumn, int startRow, int endColumn, int endRow, bool quote) const;
  bool FindText(std::string_view text, bool matchCase) const override;
  std::vector<std::string> GetParagraphTexts() const override;

  // ---- editing: each takes the pane's text position (in/out) and the
  // caret's display position and returns the caret's new display position.
  DisplayPosition InsertChar(TextPosition& position, uint32_t character, int column, int row);
  DisplayPosition Backspace(TextPosition& position, int column, int row);
  DisplayPosition DeleteChar(TextPosition& position, int column, int row);
  DisplayPosition InsertText(TextPosition& position, std::string_view text, int column, int row,
                             bool keepTemplate = false);
  DisplayPosition DeleteRange(TextPosition& position, int startColumn, int startRow, int endColumn, int endRow);
  DisplayPosition InsertFromGlobal(TextPosition& position, const std::string& block, int column, int row,
                                   bool keepTemplate = false);
  DisplayPosition Paste(ClipboardText& clipboard, TextPosition& position, int column, int row,
                        bool keepTemplate = false);
  DisplayPosition MoveBlock(TextPosition& position, const std::string& block, int dropColumn, int dropRow,
                            DisplayPosition sourceStart, DisplayPosition sourceEnd);
  DisplayPosition InsertField(TextPosition& position, int fieldIndex, std::string_view format, int column, int row);
  // Inserts bytes as they stand, split only at line breaks (undo and redo).
  DisplayPosition InsertRawText(TextPosition& position, std::string_view text, int column, int row);

  // ---- undo records
  void PushUndo(UndoPosition caret, UndoPosition start, UndoPosition end, uint32_t kind, uint32_t character,
                std::string block, std::string text);
  const std::deque<CUndoRecord>& GetUndoList() const { return undo_; }
  const std::deque<CUndoRecord>& GetRedoList() const { return redo_; }
  void SetInUndo(bool on) { inUndo_ = on; }
  void SetInRedo(bool on) { inRedo_ = on; }
  UndoPosition ToUndoPosition(TextPosition position) const;
  TextPosition FromUndoPosition(UndoPosition position) const;
  // Undoes (or with redo, redoes) the newest record: its inverse operation
  // runs at the record's position, mapped into the body and clamped to it,
  // and leaves its own record in the other list. The modified flag becomes
  // the record's; the caret's new display position is returned. An empty
  // list changes nothing.
  DisplayPosition ExecuteUndo(TextPosition& position, bool redo);
  bool CanUndo() const { return !undo_.empty(); }  // command 57643
  bool CanRedo() const { return !redo_.empty(); }  // command 57644
  // Every record says the document was modified (after a save).
  void MarkRecordsModified();

  // ---- template block
  void SetTemplateBlock(const TemplateBlock& block);
  bool HasTemplateBlock() const { return templateAttached_; }
  const TemplateBlock& GetTemplateBlock() const { return template_; }
  bool IsTemplateRow(int row) const;
  int GetTemplateHeaderCount() const { return templateAttached_ ? template_.headerCount : 0; }
  int GetTemplateFooterCount() const { return templateAttached_ ? template_.footerCount : 0; }
  void DetachTemplateKeepText();
  // Puts the template's paragraphs before the split row (fields.m_nSplitRow)
  // before the body and the rest after it, each line expanded with the
  // fields; the counts inserted and the template's number are kept, no
  // record is left and the modified flag stays. Null, or the composition
  // itself, attaches nothing.
  void AttachTemplate(const CComDoc* templateDoc, const CTemplateFields* fields, int templateNumber = 0);
  // Removes the kept header and footer counts of paragraphs.
  void DetachTemplate();

  // ---- panes
  void AttachWindow(CompositionView* view);
  void DetachWindow(CompositionView* view);
  const std::vector<CompositionView*>& GetViews() const { return views_; }

  // ---- the document
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified) { modified_ = modified; }
  const std::string& GetPathName() const { return path_; }
  void SetPathName(const std::string& path) { path_ = path; }
  // Reads a composition file (a missing file is one empty paragraph). FALSE
  // after the failed-to-open message; the composition is then empty and
  // marked as failed.
  BOOL OnOpenDocument(const std::string& path);
  // Writes the body through a temporary file that replaces the old one only
  // when complete; an empty body deletes the file. FALSE after the message;
  // the old file and the modified flag then stay.
  BOOL OnSaveDocument(const std::string& path);
  BOOL DoFileSave() { return OnSaveDocument(path_); }
  // The last open failed and nothing was changed since.
  bool OpenFailed() const { return openFailed_; }
  bool IsTemplateDocument() const { return isTemplate_; }
  void SetRowLimit(int limit) { rowLimit_ = limit; }
  void SetUndoLimit(size_t limit) { undoLimit_ = limit; }

  // ---- what the store asks of a composition
  void SetKind(int kind) override { isTemplate_ = kind == kKindTemplate; }
  void OpenFromFile(const std::string& path) override { OnOpenDocument(path); }
  void SaveIfModified() override;
  int ApplyMessageTemplate(CNifDoc& document, const CItemRecord& request) override;
  std::string GetExpandedRowText(int row) const override { return GetRowTextFromStart(row); }
  std::vector<std::string> GetRowSnapshot() const override;

 private:
  struct InsertResult {
    bool changed = false;
    bool split = false;
    int code = qvtext::PARA_ROWS_SAME;
    TextPosition end;
  };
  const EditorSettings& Settings() const { return *settings_; }
  void UseCurrentSettings();
  void EnsureParagraph();
  int FindParagraphOfRow(int row, int hint) const;
  bool RowLimitReached() const { return rowTotal_ > rowLimit_; }
  void TellRowLimit();
  void Send(const CComDocHint& hint);
  void SendRedrawAll();
  void ProtectTemplate(int row);
  void MarkChanged();
  // The undo record of one removed character (kind UNDO_BACKSPACE or
  // UNDO_DELETE); a removed field tag is kept as the deleted text instead.
  void PushRemovedCharUndo(TextPosition position, uint32_t kind, uint32_t character, std::string tagText);
  // Marks the change and sends the hint of a removal inside paragraph p that
  // left the caret at position: a row-only redraw only when the caret stays
  // on the caller's row and on the row the removal began in.
  DisplayPosition SendRemovalHint(CComDocHint hint, const qvtext::CTextParagraph& p, TextPosition position,
                                  int callerRow, int beginRow);
  std::string TextBetween(TextPosition start, TextPosition end) const;
  // The cores of the operations, on text positions.
  InsertResult InsertPieces(TextPosition at, const std::vector<std::string>& pieces);
  DisplayPosition DoInsertText(TextPosition& position, std::vector<std::string> pieces, int row, bool keepTemplate);
  DisplayPosition DoDeleteRange(TextPosition& position, TextPosition start, TextPosition end, int callerRow);
  std::vector<std::string> SplitInsertedText(std::string_view text, bool keepTags) const;
  // Undo: a record position made a valid text position inside the body.
  TextPosition BodyPosition(UndoPosition position) const;
  void ShiftRecordParagraphs(int count);
  // Undo's own edits: bytes put in or taken out as they stand, in one move
  // of the paragraph list, with their record and a redraw hint.
  TextPosition InsertRawAt(TextPosition at, std::string_view text);
  void TakeRange(TextPosition start, TextPosition end);
  void RunRecord(const CUndoRecord& record, TextPosition& position, DisplayPosition& caret);
  int ReadFile(const std::string& path);  // 1 read, 0 failed, -1 too many rows (told)
  BOOL WriteFile(const std::string& path);

  std::vector<std::unique_ptr<qvtext::CTextParagraph>> paragraphs_;
  std::vector<int> firstRows_;    // the paragraphs' first rows, kept by Renumber for the row search
  std::deque<CUndoRecord> undo_;  // newest first
  std::deque<CUndoRecord> redo_;  // newest first
  int rowTotal_ = 0;
  bool inUndo_ = false;
  bool inRedo_ = false;
  bool templateAttached_ = false;
  TemplateBlock template_;
  std::string path_;
  bool modified_ = false;
  std::vector<CompositionView*> views_;
  bool isTemplate_ = false;
  int rowLimit_ = kMaxCompositionRows;
  size_t undoLimit_ = kMaxUndoRecords;
  std::shared_ptr<const EditorSettings> settings_;
  bool limitTold_ = false;
  bool openFailed_ = false;
};

// Makes the document's composition caches hand out CComDoc (every program
// that opens a store calls it before the open).
void UseCompositionDocuments(CNifDoc& document);
