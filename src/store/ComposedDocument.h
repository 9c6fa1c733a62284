// What the document's composition caches and the store's later callers need
// of a composition document (the text of one composed message or template,
// kept in its own file): to be filled from that file, to write its changes
// back when the user document is saved, and to be read row by row, searched
// and broken again. The composition document implements it; the caches own
// the documents they hand out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CNifDoc;
struct CItemRecord;

class ComposedDocument {
 public:
  virtual ~ComposedDocument() = default;
  // The cache says what the document holds: kind -16 is a template.
  virtual void SetKind(int kind) { (void)kind; }
  // Reads the file (an OS path); a file that cannot be read leaves it empty.
  virtual void OpenFromFile(const std::string& path) = 0;
  // Writes the text back to its file when it changed (the user document is
  // being saved).
  virtual void SaveIfModified() {}

  virtual int GetRowCount() const { return 0; }
  // One display row with its tabs expanded.
  virtual std::string GetExpandedRowText(int row) const {
    (void)row;
    return {};
  }
  // Every display row, tabs expanded, taken at once.
  virtual std::vector<std::string> GetRowSnapshot() const { return {}; }
  // The text's paragraphs, unsaved edits included, taken at once.
  virtual std::vector<std::string> GetParagraphTexts() const { return GetRowSnapshot(); }
  virtual bool IsEmpty() const { return true; }
  virtual bool FindText(std::string_view text, bool matchCase) const {
    (void)text;
    (void)matchCase;
    return false;
  }
  // Breaks every paragraph again with the current editor settings.
  virtual void RecountRows() {}
  // Puts the message template of the request's item around the text, its
  // fields filled from the request and the document; the body's first row.
  virtual int ApplyMessageTemplate(CNifDoc& document, const CItemRecord& request) {
    (void)document;
    (void)request;
    return 0;
  }
};
