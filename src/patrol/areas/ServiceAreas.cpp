#include "patrol/areas/ServiceAreas.h"

#include <string>

#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/CapturedText.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "store/ItemRecord.h"

namespace {

// "次のとおりです\r\n\r\n"
constexpr char kStatementStart[] = "\x8e\x9f\x82\xcc\x82\xc6\x82\xa8\x82\xe8\x82\xc5\x82\xb7\r\n\r\n";
// "\r\n表示情報選択 (1:"
constexpr char kStatementEnd[] = "\r\n\x95\x5c\x8e\xa6\x8f\xee\x95\xf1\x91\x49\x91\xf0\x20\x28\x31\x3a";

}  // namespace

int CServiceAreas::ReadUsageStatement(CItemRecord* record) {
  if (CNavigator(s_, doc_).GoToPlace(record) != 0) return 0;
  s_.SendCommand("2\r", TRUE);
  if (s_.WaitFor(kStatementStart) < 0) return 0;
  std::string text;
  if (s_.WaitAndCapture(&text, kStatementEnd) < 0) return 0;
  if (s_.WaitFor(navprompt::kTop) < 0) return 0;
  if (s_.GetResult() != 0) return 0;
  doc_.StoreCapturedText(text, record->m_pItem, 0, 0, kUsageStatementTitle);
  return 0;
}
