// The editor settings: row widths, tab width, the wrapping switches, the quote
// mark, the kinsoku sets and the face-mark list. One normalised record is the
// current set of the process; it is replaced as a whole and read from any
// thread as an immutable snapshot.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct EditorSettings {
  int marginNormal = 70;  // 16-79: width of a display row
  int marginQuote = 78;   // 16-79: width of the first row of a quoted paragraph
  int tabSpace = 8;       // 1-16
  bool wordWrap = true;
  bool faceWrap = true;
  bool kinsokuWrap = true;
  std::string prefix = ">";            // the quote mark, at most 8 bytes
  std::string kinsokuBegin;            // characters that may not begin a row
  std::string kinsokuEnd;              // characters that may not end a row
  std::vector<std::string> faceMarks;  // words never split, 2-15 bytes each

  bool operator==(const EditorSettings&) const = default;
};

inline constexpr size_t kMaxPrefixBytes = 8;
inline constexpr size_t kMaxFaceMarkBytes = 15;

// The defaults: widths 70 and 78, tab 8, all switches on, ">", the kinsoku
// sets of strings 16865 and 16866, no face marks.
void SetDefaultEditorSettings(EditorSettings* settings);
EditorSettings DefaultEditorSettings();

// Brings a record into range: widths clamped to 16-79, the tab width to 1-16,
// the quote mark cut to 8 bytes and face marks to 15 on character boundaries,
// empty and one-byte face marks dropped, a lone lead byte at the end of a
// kinsoku set removed.
void NormalizeEditorSettings(EditorSettings* settings);

// The current snapshot (the defaults until one is set); never null.
std::shared_ptr<const EditorSettings> CurrentEditorSettings();
// Replaces the current snapshot by a normalised copy of settings.
void SetCurrentEditorSettings(const EditorSettings& settings);
