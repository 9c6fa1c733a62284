/*
 * Expands the field tags of a template line: plain bytes are copied, while a closed tag is split
 * into name and format, looked up by name and replaced by its value, cleared of control bytes. The
 * index found by name also selects the value, so the order of the name strings must match the
 * TEMPLATE_FIELD values. The name table, filled at first use, is the only state kept between
 * calls. The length limit is applied once, after the whole line is expanded.
 */
#include "textview/core/TemplateFields.h"

#include <array>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "store/Dates.h"

namespace {

using qv::IsDBCSLeadByte;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The field names, loaded once.
const std::array<std::string, TEMPLATE_FIELD_COUNT>& FieldNames() {
  // A static local, so the strings are loaded by the first call and stay the same for the rest of
  // the run.
  static const std::array<std::string, TEMPLATE_FIELD_COUNT> names = [] {
    std::array<std::string, TEMPLATE_FIELD_COUNT> n;
    for (int i = 0; i < TEMPLATE_FIELD_COUNT; ++i)
      n[static_cast<size_t>(i)] = qv::LoadString(IDS_FIELD_NAME_FIRST + static_cast<UINT>(i));
    return n;
  }();
  return names;
}

// The longest head of text within max bytes that ends on a character boundary.
size_t PairSafeLength(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  size_t at = 0;
  while (at < text.size()) {
    const size_t width = qv::Cp932CharLength(text, at);
    // Stops before a character that would cross max: with max 3999, a double-byte character
    // starting at 3998 is left out and the length is 3998.
    if (at + width > max) break;
    at += width;
  }
  return at;
}

void AppendTag(std::string& out, std::string_view tag, const CTemplateFields* fields) {
  if (!fields) return;
  // The first blank ends the name; whatever follows, further blanks included, is the format. A
  // field name holding a blank could therefore not be matched.
  const size_t blank = tag.find(' ');
  const std::string_view name = blank == std::string_view::npos ? tag : tag.substr(0, blank);
  std::string format;
  if (blank != std::string_view::npos) format = tag.substr(blank + 1);
  const auto& names = FieldNames();
  for (int i = 0; i < TEMPLATE_FIELD_COUNT; ++i) {
    if (names[static_cast<size_t>(i)] != name) continue;
    // A tag without a blank, or with nothing after it, passes null so that the default format
    // applies.
    out += GetTemplateFieldValue(*fields, i, format.empty() ? nullptr : format.c_str());
    return;
  }
}

}  // namespace

std::string DropControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(c)) {
      // The pair is copied whole. When the second byte cannot be a trail byte, only the lead is
      // dropped and the next byte is judged on its own: 0x82 0x31 leaves "1", 0x82 0x01 leaves
      // nothing.
      if (i + 1 < text.size() && IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        out.append(text.substr(i, 2));
        ++i;
      }
      // A lead byte without its trail byte would take the next byte as one.
      continue;
    }
    if (!IsControl(c)) out += static_cast<char>(c);
  }
  return out;
}

std::string ToUpperDbcs(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsDBCSLeadByte(c)) {
      // The trail byte is skipped because it can have the value of a small letter: raising the
      // 0x61 of 0x82 0x61 would make another character.
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string GetTemplateFieldValue(const CTemplateFields& f, int index, const char* format) {
  std::string value;
  switch (index) {
    case FIELD_CREATION_DATE: value = FormatFileTime(f.m_timeCreated, 2, format); break;
    case FIELD_CREATION_TIME: value = FormatFileTime(f.m_timeCreated, 1, format); break;
    case FIELD_THEIR_NAME: value = f.m_strTheirName; break;
    case FIELD_THEIR_ID: value = f.m_strTheirID; break;
    case FIELD_THEIR_TITLE: value = f.m_strTheirTitle; break;
    case FIELD_THEIR_DATE: value = FormatFileTime(f.m_timeTheirs, 2, format); break;
    case FIELD_THEIR_TIME: value = FormatFileTime(f.m_timeTheirs, 1, format); break;
    case FIELD_THEIR_NUMBER: value = std::to_string(f.m_nTheirNumber); break;
    case FIELD_MY_NAME: value = f.m_strMyName; break;
    case FIELD_MY_ID: value = f.m_strMyID; break;
    case FIELD_TITLE: value = f.m_strTitle; break;
    case FIELD_FILE_PATH: value = f.m_strFilePath; break;
    case FIELD_FILE_NAME: value = f.m_strFileName; break;
    case FIELD_FILE_NAME_UPPER: value = f.m_strFileNameUpper; break;
    case FIELD_FILE_NAME_83: value = f.m_strFileName83; break;
    case FIELD_SEARCH_KEY: value = f.m_strSearchKey; break;
    case FIELD_FILE_SIZE: value = std::to_string(f.m_nFileSize); break;
    case FIELD_VERSION: value = kProgramVersion; break;
    default: return {};
  }
  // Values come from the store and the host: no control byte may become
  // markup, a line break or a byte sent to the host.
  return DropControlBytes(value);
}

void ExpandTemplateFields(std::string& out, std::string_view line, const CTemplateFields* fields) {
  // Text already in out is kept and does not count towards the limit.
  const size_t base = out.size();
  out.reserve(base + line.size());
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c != '\x01') {
      // A run of plain bytes (a 0x02 outside a tag among them).
      const size_t next = line.find('\x01', i);
      const size_t end = next == std::string_view::npos ? line.size() : next;
      out.append(line.substr(i, end - i));
      i = end;
      continue;
    }
    // The search goes straight to the next 0x02, so another 0x01 before it is taken as part of the
    // tag.
    const size_t close = line.find('\x02', i + 1);
    if (close == std::string_view::npos) break;  // an open tag at the end is dropped
    AppendTag(out, line.substr(i + 1, close - i - 1), fields);
    i = close + 1;
  }
  // The cut waits until here because a value may be longer or shorter than its tag. The view
  // points into out's own buffer, so the length is worked out before the resize.
  const std::string_view expanded = std::string_view(out).substr(base);
  out.resize(base + PairSafeLength(expanded, kMaxExpandedLine));
}
