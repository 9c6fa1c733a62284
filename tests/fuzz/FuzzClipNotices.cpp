// The category-row, article-line and notice-row rules and the cutting of a
// captured text on arbitrary host text: nothing read past the text, names
// and titles taken from it, and a cut text never longer than its input plus
// the line end it may gain.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "patrol/areas/CapturedText.h"
#include "patrol/areas/ServiceRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CServiceRows::Category category;
  if (CServiceRows::ParseCategoryRow(text, &category)) {
    if (category.number < 1 || category.number > 9 || category.count < 0) std::abort();
    if (category.name.size() > size || text.find(category.name) == std::string_view::npos) std::abort();
  }
  CServiceRows::Article article;
  if (CServiceRows::ParseArticleLine(text, &article) && text.find(article.title) == std::string_view::npos)
    std::abort();
  CServiceRows::Notice notice;
  if (CServiceRows::ParseNoticeRow(text, &notice) && text.find(notice.title) == std::string_view::npos) std::abort();
  CServiceRows::NoticeTextDate(text);
  const int head = size > 0 ? data[0] % 4 : 0;
  const int tail = size > 1 ? data[1] % 4 : 0;
  for (bool forum : {false, true})
    if (CutCapturedText(text, forum, head, tail).size() > size + 2) std::abort();
  return 0;
}
