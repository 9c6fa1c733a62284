/*
 * Builds one line of text from left to right, measuring columns in bytes and never cutting a
 * two-byte character in half.
 */
#include "nifsim/ColumnWriter.h"

#include "nifsim/Cp932.h"

namespace nifsim {

std::string_view ColumnWriter::Cut(std::string_view text, size_t width) {
  size_t i = 0;
  while (i < text.size()) {
    size_t len = Cp932::IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    // With width 3, two double-byte characters yield only the first, 2 bytes; put() fills the
    // third with a space.
    if (i + len > width) break;
    i += len;
  }
  return text.substr(0, i);
}

ColumnWriter& ColumnWriter::put(size_t column, std::string_view text, size_t width, Align align) {
  // A line already past the column is left whole, and the field follows directly. Width 0 means
  // neither cut nor padded.
  if (line_.size() < column) line_.append(column - line_.size(), ' ');
  std::string_view field = width ? Cut(text, width) : text;
  if (width && align == Align::Right && field.size() < width) line_.append(width - field.size(), ' ');
  line_.append(field);
  if (width && align == Align::Left && field.size() < width) line_.append(width - field.size(), ' ');
  return *this;
}

ColumnWriter& ColumnWriter::number(size_t column, long value, size_t width, Align align) {
  return put(column, std::to_string(value), width, align);
}

ColumnWriter& ColumnWriter::padTo(size_t length) {
  if (line_.size() < length) line_.append(length - line_.size(), ' ');
  return *this;
}

}  // namespace nifsim
