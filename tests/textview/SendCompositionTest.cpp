// The rows a send takes from a real composition: the message template of
// the reserved item filled for the request's handle name, tabs expanded.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/File.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "textview/core/ComDoc.h"

using qvtest::Sjis;

// Runs one send from start to finish: the item is reserved first, then its message file is
// written, and only then is the send begun and drained. The checks search the joined rows, so they
// do not depend on how many rows the template gives.
TEST(PatrolRequests, TheSentRowsCarryTheTemplateFilledForTheHandleName) {
  qvtest::TempDir dir;
  qvtest::RecordingUi ui;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  SetOpenDocument(&doc);
  UseCompositionDocuments(doc);
  std::vector<std::string> sent;
  // The sender receives a view, and emplace_back copies its bytes, so the collected rows do not
  // rely on the document's buffer.
  doc.SetLineSender([&](std::string_view text) { sent.emplace_back(text); });

  CNifDoc::NewMailRequest req;
  req.destinations = "ABC00001";
  req.title = "subject";
  const int index = doc.ReserveNewMail(req);  // slot 0: the send-mail template
  CItemArray* list = doc.OpenPlaceListAt(3);
  ASSERT_NE(list, nullptr);
  char name[32];
  // The file name comes from the item's number, not from its index in the list: number 7 gives
  // ~C000007.MSG.
  std::snprintf(name, sizeof name, "~C%06d.MSG", list->GetNumber(index));
  std::ofstream(folder + name, std::ios::binary) << "hello\tworld\r\n";

  CItemRecord rec;
  rec.m_pList = list;
  rec.m_pItem = list->GetAt(index);
  rec.m_nIndex = index;
  std::snprintf(rec.m_szText, sizeof rec.m_szText, "%s", "Taro");
  ASSERT_EQ(doc.BeginSendItem(&rec), 1);
  // Each call advances the send, and a result of zero or less ends the loop, which needs no body
  // because the rows arrive through the sender.
  while (doc.NextSendLine() > 0) {
  }
  std::string all;
  for (const std::string& line : sent) {
    EXPECT_EQ(line.back(), '\r');
    all += line;
  }
  EXPECT_NE(all.find(Sjis("ABC00001さんへ")), std::string::npos) << all;
  // "hello" ends at column 5, so the tab becomes three blanks up to column 8. The body's CR LF
  // arrives as a lone CR.
  EXPECT_NE(all.find("hello   world\r"), std::string::npos) << all;
  EXPECT_NE(all.find("Taro"), std::string::npos) << all;
  EXPECT_EQ(all.find('\x01'), std::string::npos);
  EXPECT_EQ(all.find('\t'), std::string::npos);
  doc.ReleasePlaceList(list);
  // The open document is shared state that would otherwise still point at the local doc after the
  // test returns.
  SetOpenDocument(nullptr);
}
