// Builds one list line from CP932 fields placed at byte columns: blanks pad up
// to each column and a field is cut to its width without splitting a
// double-byte character, so host lists follow their column tables exactly.
#pragma once

#include <string>
#include <string_view>

namespace nifsim {

class ColumnWriter {
 public:
  enum class Align { Left, Right };

  // Places text at byte `column` (padding with blanks up to it; a line already
  // past the column gets the text right behind it). width 0 means no limit.
  ColumnWriter& put(size_t column, std::string_view text, size_t width = 0, Align align = Align::Left);
  ColumnWriter& number(size_t column, long value, size_t width, Align align = Align::Right);
  // Pads the line with blanks to at least `length` bytes.
  ColumnWriter& padTo(size_t length);
  const std::string& line() const { return line_; }

  // The longest prefix of text of at most width bytes that ends on a character boundary.
  static std::string_view Cut(std::string_view text, size_t width);

 private:
  std::string line_;
};

}  // namespace nifsim
