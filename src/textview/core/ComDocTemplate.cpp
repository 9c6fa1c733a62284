// Message templates around a composition's body: the template's lines before
// the split row become the header, the rest the footer, each expanded with
// the fields of the composition they are attached to.
#include <algorithm>

#include "textview/core/ComDoc.h"
#include "textview/core/MessageTemplate.h"

void CComDoc::AttachTemplate(const CComDoc* templateDoc, const CTemplateFields* fields, int templateNumber) {
  if (!templateDoc || templateDoc == this || templateDoc->paragraphs_.empty()) return;
  UseCurrentSettings();
  EnsureParagraph();
  const int splitRow = fields ? fields->m_nSplitRow : 0;
  // The paragraph that holds display row (0, split row), the row limited to
  // the template's rows, starts the footer.
  const int rows = std::max(templateDoc->GetRowCount(), 1);
  const int headerCount = templateDoc->PositionMap(0, std::clamp(splitRow, 0, rows - 1)).paragraph;
  const int count = templateDoc->GetParagraphCount();

  auto expand = [&](int index) {
    std::string line;
    ExpandTemplateFields(line, templateDoc->GetParagraphText(index), fields);
    return std::make_unique<qvtext::CTextParagraph>(std::move(line), 0, Settings());
  };
  std::vector<std::unique_ptr<qvtext::CTextParagraph>> header;
  header.reserve(static_cast<size_t>(headerCount));
  for (int i = 0; i < headerCount; ++i) header.push_back(expand(i));
  std::vector<std::unique_ptr<qvtext::CTextParagraph>> footer;
  footer.reserve(static_cast<size_t>(count - headerCount));
  for (int i = headerCount; i < count; ++i) footer.push_back(expand(i));

  // One move of the body each way, however long it is.
  paragraphs_.insert(paragraphs_.begin(), std::make_move_iterator(header.begin()),
                     std::make_move_iterator(header.end()));
  paragraphs_.insert(paragraphs_.end(), std::make_move_iterator(footer.begin()), std::make_move_iterator(footer.end()));
  Renumber(0);
  TemplateBlock block;
  block.headerCount = headerCount;
  block.footerCount = count - headerCount;
  block.templateNumber = templateNumber;
  block.splitRow = splitRow;
  SetTemplateBlock(block);
}

void CComDoc::DetachTemplate() {
  if (!templateAttached_) return;
  const int count = GetParagraphCount();
  const int h = std::clamp(template_.headerCount, 0, count);
  const int f = std::clamp(template_.footerCount, 0, count - h);
  paragraphs_.erase(paragraphs_.end() - f, paragraphs_.end());
  paragraphs_.erase(paragraphs_.begin(), paragraphs_.begin() + h);
  templateAttached_ = false;
  template_ = TemplateBlock{};
  EnsureParagraph();
  Renumber(0);
  SendRedrawAll();
}

int CComDoc::ApplyMessageTemplate(CNifDoc& document, const CItemRecord& request) {
  return ::ApplyMessageTemplate(document, request, *this);
}
