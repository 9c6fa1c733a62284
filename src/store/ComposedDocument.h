// What the document's composition caches need of a composition document (the
// text of one composed message or template, kept in its own file): to be
// filled from that file and to write its changes back when the user document
// is saved. The composition document implements it; the caches own the
// documents they hand out.
#pragma once

#include <string>

class ComposedDocument {
 public:
  virtual ~ComposedDocument() = default;
  // Reads the file (an OS path); a file that cannot be read leaves it empty.
  virtual void OpenFromFile(const std::string& path) = 0;
  // Writes the text back to its file when it changed (the user document is
  // being saved).
  virtual void SaveIfModified() {}
};
