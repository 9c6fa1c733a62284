/*
 * Gives the text core two commands that work on files and need no window. RunWrap prints the rows
 * into which each line of a text breaks under the chosen editor settings. RunCompose plays a
 * script of editing steps on one composition document: it echoes each step, lets PrintingPane
 * print the change hints as they arrive, then prints the paragraphs, the caret and the newest undo
 * record if it changed. Document and caret carry over from step to step, so a result depends on
 * the steps before it. Both commands return 2 for unusable input.
 */
#include "cli/TextCommands.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Cp932.h"
#include "store/EditorSettings.h"
#include "textview/core/ComDoc.h"
#include "textview/core/LineBreak.h"

namespace {

bool ReadBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Starts with one empty line, so an empty file gives one empty line rather than none. Carriage
// returns are dropped wherever they stand, and one empty line after a final line feed is removed.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (char c : bytes) {
    if (c == '\n') lines.emplace_back();
    else if (c != '\r') lines.back() += c;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// CP932 shown as UTF-8, with tag bytes and other control bytes as \xNN.
std::string Show(const std::string& cp932) {
  std::string visible;
  for (char c : cp932) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The test is made on CP932 bytes before the conversion. Trail bytes are 0x40 or higher, so no
    // double-byte character is broken up.
    if (b < 0x20 && b != '\t') {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", b);
      visible += esc;
    } else {
      visible += c;
    }
  }
  return qv::Cp932ToUtf8(visible);
}

// Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. The whole text must be a number, so "12a"
// returns false although 12 has already been stored; text without digits or out of range throws
// and is turned into false.
bool ParseInt(const std::string& text, int* value) {
  try {
    size_t used = 0;
    *value = std::stoi(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// A script argument: UTF-8 with the escapes \r \n \t \\ and \xNN.
std::string Unescape(const std::string& text) {
  std::string raw;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      raw += text[i];
      continue;
    }
    const char e = text[++i];
    if (e == 'r') raw += '\r';
    else if (e == 'n') raw += '\n';
    else if (e == 't') raw += '\t';
    else if (e == 'x' && i + 2 < text.size() + 1) {
      // Takes up to two hex digits, so \x41 becomes the byte for "A"; a lone digit at the end of
      // the text is accepted too.
      raw += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else raw += e;
  }
  // Escaped bytes below 0x80 pass the conversion as they are.
  return qv::Utf8ToCp932(raw);
}

// Prints each hint at the moment the document raises it, so hints appear between the echoed step
// and the state printed after it. It keeps a reference to the stream, which must outlive it.
class PrintingPane : public CompositionView {
 public:
  explicit PrintingPane(std::ostream& out) : out_(out) {}
  void OnTextChanged(const CComDocHint& h) override {
    out_ << "  hint kind=" << h.kind << " column=" << h.column << " row=" << h.row << " count=" << h.count << "\n";
  }

 private:
  std::ostream& out_;
};

void PrintRecord(std::ostream& out, const CUndoRecord& r) {
  // The kind field also carries a flag for the modified state, so the number is masked and the
  // flag shown as a suffix.
  out << "  undo kind=" << (r.kind & UNDO_KIND_MASK) << ((r.kind & UNDO_WAS_MODIFIED) ? "+modified" : "")
      << " char=" << r.character << " caret=(" << r.caret.offset << "," << r.caret.paragraph << ") start=("
      << r.start.offset << "," << r.start.paragraph << ") end=(" << r.end.offset << "," << r.end.paragraph << ")";
  if (!r.text.empty()) out << " text=\"" << Show(r.text) << "\"";
  if (!r.block.empty()) out << " block=" << r.block.size() << " bytes";
  out << "\n";
}

}  // namespace

int RunWrap(const std::vector<std::string>& args, std::ostream& out) {
  EditorSettings settings = DefaultEditorSettings();
  std::string path;
  for (size_t i = 0; i < args.size(); ++i) {
    int value = 0;
    // The conditional picks the setting itself, and the value is assigned to it. An option without
    // a valid number fails this test and, because it starts with two dashes, cannot pass as the
    // path either, so it ends in the usage message. A second path ends there as well.
    if ((args[i] == "--margin" || args[i] == "--quote" || args[i] == "--tab") && i + 1 < args.size() &&
        ParseInt(args[i + 1], &value)) {
      (args[i] == "--margin"  ? settings.marginNormal
       : args[i] == "--quote" ? settings.marginQuote
                              : settings.tabSpace) = value;
      ++i;
    } else if (path.empty() && args[i].rfind("--", 0) != 0) {
      path = args[i];
    } else {
      std::fprintf(stderr, "usage: quorvel-cli wrap [--margin N] [--quote N] [--tab N] FILE\n");
      return 2;
    }
  }
  std::string bytes;
  if (path.empty() || !ReadBytes(path, &bytes)) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return 2;
  }
  // Runs after the options are read so that values from the command line are normalized too.
  NormalizeEditorSettings(&settings);
  int number = 0;
  std::vector<uint32_t> rows;
  for (const std::string& line : SplitLines(bytes)) {
    qvtext::ComputeLineBreaks(line, settings, rows);
    for (size_t r = 0; r < rows.size(); ++r) {
      // The rows vector holds the byte offset at which each row starts. For a 10-byte line with
      // rows at 0 and 6, this prints bytes 0 to 5 and 6 to 9. The printed number counts rows, not
      // lines of the file.
      const size_t end = r + 1 < rows.size() ? rows[r + 1] : line.size();
      char head[16];
      std::snprintf(head, sizeof head, "%4d  ", ++number);
      out << head << Show(line.substr(rows[r], end - rows[r])) << "\n";
    }
  }
  return 0;
}

int RunCompose(const std::string& scriptPath, std::ostream& out) {
  std::string bytes;
  if (!ReadBytes(scriptPath, &bytes)) {
    std::fprintf(stderr, "%s: cannot be read\n", scriptPath.c_str());
    return 2;
  }
  // Set before the document is created, so a script runs under the default settings.
  SetCurrentEditorSettings(DefaultEditorSettings());
  CComDoc doc;
  PrintingPane pane(out);
  doc.AttachWindow(&pane);
  TextPosition caret;
  int lineNumber = 0;
  for (const std::string& line : SplitLines(bytes)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string op;
    words >> op;
    std::string rest;
    std::getline(words, rest);
    // Removes just the one blank after the step's name; further blanks belong to the argument, so
    // text can begin with a space.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::vector<int> n;
    {
      // Collects the leading integers and stops at the first word that is not one. For "field 3
      // name" this gives the single number 3.
      std::istringstream numbers(rest);
      std::string w;
      int v = 0;
      while (numbers >> w && ParseInt(w, &v)) n.push_back(v);
    }
    out << "> " << line << "\n";
    const size_t recordsBefore = doc.GetUndoList().size();
    const CUndoRecord* newest = recordsBefore ? &doc.GetUndoList().front() : nullptr;
    // A copy, not a pointer, because the step may change or remove the newest record before the
    // comparison at the end of the loop.
    const CUndoRecord before = newest ? *newest : CUndoRecord{};
    // Taken before the step runs, because the editing calls want the display position that matches
    // the caret as it stands now.
    const DisplayPosition at = doc.TextToDisplay(caret);
    if (op == "char") {
      const std::string c = rest == "LF" ? std::string("\n") : Unescape(rest);
      uint32_t value = c.empty() ? 0 : static_cast<unsigned char>(c[0]);
      // The first byte goes into the low eight bits and the second above it: the CP932 bytes 0x82
      // 0xA0 become 0xA082. An empty argument gives 0.
      if (c.size() > 1) value |= static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 8;
      doc.InsertChar(caret, value, at.column, at.row);
    } else if (op == "text") {
      doc.InsertText(caret, Unescape(rest), at.column, at.row);
    } else if (op == "back") {
      doc.Backspace(caret, at.column, at.row);
    } else if (op == "del") {
      doc.DeleteChar(caret, at.column, at.row);
    } else if (op == "range" && n.size() == 4) {
      doc.DeleteRange(caret, n[0], n[1], n[2], n[3]);
    } else if (op == "move" && n.size() == 6) {
      // The block is copied before the move. The first four numbers give the source range and the
      // last two the target.
      const std::string block = doc.CopyRangeToGlobal(n[0], n[1], n[2], n[3], false);
      doc.MoveBlock(caret, block, n[4], n[5], {n[0], n[1]}, {n[2], n[3]});
    } else if (op == "field" && !n.empty()) {
      // The field's text is everything after the first blank, and is empty when just the number is
      // given.
      const size_t blank = rest.find(' ');
      doc.InsertField(caret, n[0], blank == std::string::npos ? "" : Unescape(rest.substr(blank + 1)), at.column,
                      at.row);
    } else if (op == "template" && n.size() == 2) {
      doc.SetTemplateBlock({n[0], n[1], 1, 0});
    } else if (op == "kind" && rest == "template") {
      doc.SetKind(kKindTemplate);
    } else if (op == "caret" && n.size() == 2) {
      doc.ClampPosition(caret, n[0], n[1]);
    } else {
      // A known step with the wrong count of numbers also ends up here, such as "range" with two
      // instead of four. What earlier steps printed stays in the output.
      std::fprintf(stderr, "%s:%d: unknown step: %s\n", scriptPath.c_str(), lineNumber, line.c_str());
      return 2;
    }
    for (int i = 0; i < doc.GetParagraphCount(); ++i)
      out << "  [" << i << "] \"" << Show(doc.GetParagraphText(i)) << "\"\n";
    const DisplayPosition c = doc.TextToDisplay(caret);
    out << "  caret=(" << caret.offset << "," << caret.paragraph << ") display=(" << c.column << "," << c.row
        << ") rows=" << doc.GetRowCount() << "\n";
    // Comparing the content as well as the count catches a step that changes the newest record
    // without adding one.
    if (!doc.GetUndoList().empty() &&
        (doc.GetUndoList().size() != recordsBefore || !(doc.GetUndoList().front() == before)))
      PrintRecord(out, doc.GetUndoList().front());
  }
  doc.DetachWindow(&pane);
  return 0;
}
