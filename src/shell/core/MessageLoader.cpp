/*
 * Cuts a stored body into fixed display slots and separates its attachments. Load walks the body
 * line by line; each line passes the uuencode test, then the MIME test, and reaches the line store
 * only if neither hides it. Hidden lines collect in buffers that become enclosures, or are decoded
 * and added to the store as text. PartState carries the MIME state from line to line, and
 * CompletePart must run before StartPart clears it. The caret functions work on the finished slots
 * and keep positions off the second byte of a pair.
 */
#include "shell/core/MessageLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/Cp932.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/KindMaps.h"
#include "store/MimeNames.h"
#include "store/PathNames.h"
#include "store/TextCodecs.h"

namespace {

// Lines are rejoined with this, whatever ended them in the body, so CompletePart can find the end
// of a part's header by searching for two in a row.
constexpr std::string_view kCrLf = "\r\n";

// Folds ASCII letters only and ignores the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Keeps the loop below inside text.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return std::string_view::npos;
  for (size_t i = 0; i + word.size() <= text.size(); ++i)
    if (StartsWithNoCase(text.substr(i), word)) return i;
  return std::string_view::npos;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

// "begin ", blanks, octal digits, one or more blanks, then a name: the name's
// offset, or 0 when the line does not start a block.
size_t UuBeginName(std::string_view line) {
  // The result can use 0 for "no block" because a name never starts before offset 8. For "begin
  // 644 a.txt" the digits run from 6 to 8, the blank is at 9 and the result is 10.
  if (line.substr(0, 6) != "begin ") return 0;
  size_t i = 6;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  if (i == digits || i >= line.size() || line[i] != ' ') return 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return i < line.size() ? i : 0;
}

// Every line of a decoded text into the store.
void AddText(CLineStore& lines, std::string text) {
  // The text is taken by value because NextLine works through a writable cursor.
  text.push_back('\0');
  char* cursor = text.data();
  int length = 0;
  while (!lines.IsFull())
    if (char* line = NextLine(&cursor, &length)) lines.AddLines(line, length);
    else break;
}

void AddDecoded(CLineStore& lines, std::string_view base64) {
  std::string bytes, sjis;
  // When nothing decodes, the display gets no line at all, not an empty one.
  if (DecodeBase64(base64, &bytes) == 0) return;
  JisToSjis(&sjis, bytes);
  AddText(lines, std::move(sjis));
}

// The file name of an attachment part: the quoted "name=" value, else the
// "Content-Description:" value; false with neither.
bool PartFileName(std::string_view part, std::string* name) {
  std::string_view value;
  // This also matches inside filename="..."; whichever comes first in the part wins. Without a
  // closing quote the description is tried instead.
  const size_t quoted = part.find("name=\"");
  size_t close = std::string_view::npos;
  if (quoted != std::string_view::npos) close = part.find('"', quoted + 6);
  if (close != std::string_view::npos) {
    value = part.substr(quoted + 6, close - quoted - 6);
  } else {
    const size_t description = FindNoCase(part, "Content-Description:");
    if (description == std::string_view::npos) return false;
    value = part.substr(description + 20);
    // The value ends at a quote or with its header line.
    value = value.substr(0, std::min(value.find('"'), value.find('\r')));
  }
  DecodeMimeFileName(name, value);
  return true;
}

// The defaults suit text before the first delimiter and bodies without MIME: nothing is hidden, so
// lines go straight to the display.
struct PartState {
  bool hidden = false;
  bool textPart = true;
  bool base64Part = false;
  bool uuencodePart = false;
  std::string text;  // the part's lines, each ended by CR LF
};

// Only Base 64 parts need work here, since plain text lines were shown as they came. The data
// starts 4 bytes past the start of the CR LF CR LF that ends the header; without that blank line
// the part yields nothing. An attachment keeps its data still encoded, with 2 marking Base 64
// where Load uses 1 for uuencode.
void CompletePart(const PartState& part, CLineStore& lines, EnclosureList& enclosures) {
  if (!part.base64Part) return;
  const size_t blank = part.text.find("\r\n\r\n");
  if (!part.textPart) {
    std::string name;
    if (!PartFileName(part.text, &name) || blank == std::string::npos) return;
    auto enclosure = std::make_unique<CEnclosure>();
    enclosure->m_strData = part.text.substr(blank + 4);
    enclosure->m_strName = std::move(name);
    enclosure->m_nEncoding = 2;
    enclosures.push_back(std::move(enclosure));
  } else if (blank != std::string::npos) {
    AddDecoded(lines, std::string_view(part.text).substr(blank + 4));
  }
}

// A part counts as text until a Content-Type line says otherwise. It starts hidden so that the
// delimiter line itself is not shown.
void StartPart(PartState& part) {
  part.base64Part = false;
  part.uuencodePart = false;
  part.hidden = true;
  part.textPart = true;
  part.text.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Line store

CLineStore::CLineStore() : block_(static_cast<size_t>(kSlots) * kSlotBytes, '\0') {}

// The zeroes matter: AddLines copies no terminator and leaves an empty line's slot untouched, so
// old bytes would show up in GetLine.
void CLineStore::Clear() {
  std::fill(block_.begin(), block_.end(), '\0');
  count_ = 0;
}

std::string_view CLineStore::GetLine(int line) const {
  if (line < 0 || line >= count_) return {};
  const char* slot = block_.data() + static_cast<size_t>(line) * kSlotBytes;
  return std::string_view(slot, BoundedStrLen(slot, kSlotBytes));
}

void CLineStore::AddLines(const char* text, int length) {
  if (IsFull() || !text || length < 0) return;
  const size_t size = strnlen(text, static_cast<size_t>(length));
  if (size == 0) {
    ++count_;  // an empty line: one empty slot
    return;
  }
  // CollectWrapOffsets reads up to a terminator.
  std::string line(text, size);
  std::vector<uint32_t> offsets;
  CollectWrapOffsets(line.c_str(), offsets);
  // The text's size closes the last piece: wrap offsets 0 and 80 in a 100-byte line give pieces of
  // 80 and 20 bytes.
  offsets.push_back(static_cast<uint32_t>(size));
  for (size_t i = 0; i + 1 < offsets.size() && !IsFull(); ++i) {
    std::string_view piece = std::string_view(line).substr(offsets[i], offsets[i + 1] - offsets[i]);
    // A piece of more bytes than columns (field marks take no column) goes
    // on in the next slot, never cutting a pair.
    do {
      size_t n = std::min<size_t>(piece.size(), kSlotBytes);
      // If byte 80 is the second half of a pair, the slot takes 79 bytes and the whole pair opens
      // the next slot.
      if (n < piece.size() && GetDbcsByteClass(n, piece) == 2) --n;
      std::memcpy(Slot(count_), piece.data(), n);
      ++count_;
      piece.remove_prefix(n);
    } while (!piece.empty() && !IsFull());
  }
}

// Each movement has two command ids. The line is clamped before the column, because the column's
// limit is the length of the line the caret lands on. Left and right never cross to another line.
void CLineStore::MoveCaret(int* outColumn, int* outLine, int column, int line, int pageSize, UINT command) const {
  *outColumn = 0;
  *outLine = 0;
  if (count_ == 0) return;
  bool right = false;
  switch (command) {
    case 32772:
    case 32805: ++line; break;
    case 32773:
    case 32804: --line; break;
    case 32774:
    case 32802:
      ++column;
      right = true;
      break;
    case 32775:
    case 32803: --column; break;
    case 32776:
    case 32807: line += pageSize; break;
    case 32777:
    case 32806: line -= pageSize; break;
    case 32778:
    case 32808: column = 0; break;
    // The end of a line is asked for as column 80 and cut to the real length below.
    case 32779:
    case 32809: column = kSlotBytes; break;
    case 32798:
    case 32810:
      column = 0;
      line = 0;
      break;
    case 32799:
    case 32811: line = count_ - 1; break;
    default: break;
  }
  column = std::max(column, 0);
  line = std::clamp(line, 0, count_ - 1);
  const std::string_view text = GetLine(line);
  column = std::min(column, static_cast<int>(text.size()));
  // With a pair at bytes 4 and 5, moving right from 4 reaches 5 and goes on to 6; moving left from
  // 6 reaches 5 and goes back to 4.
  if (GetDbcsByteClass(static_cast<size_t>(column), text) == 2) column += right ? 1 : -1;
  *outColumn = column;
  *outLine = line;
}

// There is no direction here, so a position inside a pair falls back to its first byte.
void CLineStore::ClampPosition(int* outColumn, int* outLine, int column, int line) const {
  *outColumn = 0;
  *outLine = 0;
  if (count_ == 0) return;
  line = std::clamp(line, 0, count_ - 1);
  const std::string_view text = GetLine(line);
  column = std::clamp(column, 0, static_cast<int>(text.size()));
  if (GetDbcsByteClass(static_cast<size_t>(column), text) == 2) --column;
  *outColumn = column;
  *outLine = line;
}

int MessageDisplayMode(bool hasList, int kind, int lineCount) {
  if (!hasList) return 0;
  int mode = 1;
  switch (kind) {
    case -23:
    case -19:
    case -16:
    case -14:
    case -6: mode = 2; break;
    case -21:
    case -2: mode = 0; break;
    default: break;
  }
  // Runs after the switch so that an empty body overrides modes 1 and 2, unless the kind is a
  // composed one.
  if (lineCount == 0 && !IsComposedKind(kind)) mode = 0;
  return mode;
}

// ---------------------------------------------------------------------------
// Loader

void CMessageLoader::Load(std::string_view body, DWORD flags, std::string_view boundary, CLineStore& lines,
                          EnclosureList& enclosures) {
  // Only the lines are cleared; enclosures are appended to whatever the caller's list already
  // holds.
  lines.Clear();
  const bool uuencode = (flags & ITEM_HAS_UUENCODE) != 0;
  // An empty boundary must switch MIME off, or every empty line would count as a delimiter.
  const bool mime = (flags & ITEM_HAS_MIME) != 0 && !boundary.empty();
  const DWORD conversion = (flags & ITEM_CONVERSION) >> 20;
  const bool convert = conversion == 2 || conversion == 3;

  // Growable buffers: a body of bare CRs grows by one byte per line when the
  // lines are copied with CR LF.
  PartState part;
  std::string held;    // what base64 conversion keeps after an empty line
  std::string uuData;  // the block's lines after its begin line
  std::string uuName;
  bool inUuencode = false;
  bool skipBegin = false;
  bool holding = false;

  std::string text(body.substr(0, std::min(body.size(), body.find('\0'))));
  text.push_back('\0');
  char* cursor = text.data();
  int length = 0;
  // The loop goes on when the store is full, since AddLines then ignores its input and later
  // attachments are still collected.
  while (char* raw = NextLine(&cursor, &length)) {
    const std::string_view line(raw, static_cast<size_t>(length));

    if (uuencode) {
      // A new begin line inside an open block restarts it and drops the lines gathered so far.
      if (const size_t name = UuBeginName(line)) {
        uuName = TrimSpaces(MakeFileNameSafe(GetFileNamePart(line.substr(name), NameOrigin::outside), false));
        if (uuName.empty()) uuName.assign(1, '_');  // a name of blanks and control bytes alone
        uuData.clear();
        inUuencode = true;
        skipBegin = true;
      }
    }

    if (mime) {
      // For a boundary abc, both abc and --abc delimit, and abc-- and --abc-- close.
      const bool delimiter = line == boundary || (line.size() == boundary.size() + 2 && line.substr(0, 2) == "--" &&
                                                  line.substr(2) == boundary);
      // The close delimiter ends the last part too, so an attachment there is kept.
      const bool closing = (line.size() == boundary.size() + 4 && line.substr(0, 2) == "--" &&
                            line.substr(2, boundary.size()) == boundary && line.substr(2 + boundary.size()) == "--") ||
                           (line.size() == boundary.size() + 2 && line.substr(0, boundary.size()) == boundary &&
                            line.substr(boundary.size()) == "--");
      if (delimiter || closing) {
        CompletePart(part, lines, enclosures);
        StartPart(part);
      } else if (part.textPart && !part.base64Part && !part.uuencodePart) {
        // A header line hides only itself in a text part: the next line is shown again unless the
        // tests below hide it. Other types and encoded parts stay hidden up to the next delimiter.
        part.hidden = false;
      }
      part.text.append(line);
      part.text.append(kCrLf);
      if (StartsWithNoCase(line, "Content-Type:")) {
        part.hidden = true;
        part.textPart = StartsWithNoCase(SkipBlanks(line.substr(13)), "text/plain");
      } else if (StartsWithNoCase(line, "Content-Transfer-Encoding:")) {
        part.hidden = true;
        const std::string_view value = SkipBlanks(line.substr(26));
        if (StartsWithNoCase(value, "base64")) part.base64Part = true;
        else if (StartsWithNoCase(value, "x-uuencode")) part.uuencodePart = true;
      } else if (StartsWithNoCase(line, "Content-Description:")) {
        part.hidden = true;
      }
    }

    if (!inUuencode && !part.hidden) {
      if (convert && holding) {
        // Such a line means another message header follows, so the held lines were not the final
        // Base 64 text and are dropped.
        if (StartsWithNoCase(line, "From:") || StartsWithNoCase(line, "Date:") || StartsWithNoCase(line, "To:")) {
          holding = false;
          held.clear();
          lines.AddLines(line.data(), length);
        } else {
          held.append(line);
          held.append(kCrLf);
        }
      } else {
        lines.AddLines(line.data(), length);
      }
      // Set after the line is stored, so the empty line itself is shown and holding starts with
      // the next one.
      if (convert && line.empty()) holding = true;
    }

    if (inUuencode) {
      if (skipBegin) {
        skipBegin = false;
      } else {
        uuData.append(line);
        uuData.append(kCrLf);
        // The end line is already in the data. A block that never reaches it gives no enclosure,
        // and its lines stay hidden.
        if (line == "end") {
          auto enclosure = std::make_unique<CEnclosure>();
          enclosure->m_strData = std::move(uuData);
          enclosure->m_strName = uuName;
          enclosure->m_nEncoding = 1;
          enclosures.push_back(std::move(enclosure));
          uuData.clear();
          inUuencode = false;
        }
      }
    }
  }
  // A part the text ends in is complete too.
  if (mime) CompletePart(part, lines, enclosures);
  // Held text is decoded only here, because a later header line could still have discarded it.
  if (convert && holding) AddDecoded(lines, held);
}
