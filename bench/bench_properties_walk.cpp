// Walking 10,000 messages of one room through the properties window, as the
// caret walks a long subject tree: each shown in turn (no rebuild, the
// message page active, its eight fields filled), against the same eight
// texts set into eight line edits of one plain widget.
#include <QApplication>
#include <QLineEdit>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/base/GuiText.h"
#include "store/Dates.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kFields = 8;  // the message page's fields
using Texts = std::array<QString, kFields>;

// The eight texts of a message, as the message page shows them.
Texts TextsOf(const CItemArray& list, int index) {
  const int link = list.GetLink(index);
  const int extra = list.GetExtra(index);
  return {gui::FromCp932(list.GetTitle(index)),
          QString::number(list.GetNumber(index)),
          gui::FromCp932(list.GetId(index)),
          gui::FromCp932(list.GetName(index)),
          link > 0 ? QString::number(link) : QStringLiteral("(なし)"),
          extra == -1 ? QStringLiteral("-") : QString::number(extra),
          gui::FromCp932(FormatFileTime(list.GetTime(index), 10)),
          QStringLiteral("-")};
}

// The message page's stand-in: eight read-only edits filled from the shown entry.
class MessagePage final : public CPropertyItemPage {
 public:
  MessagePage() : CPropertyItemPage(20555) {
    for (int i = 0; i < kFields; ++i) {
      edits_[i] = new QLineEdit(this);
      edits_[i]->setReadOnly(true);
      edits_[i]->setGeometry(80, 4 + 22 * i, 240, 20);
    }
  }
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
  void Fill(CModelessPropSheet& sheet) override {
    const int index = sheet.Target().Resolve();
    if (index >= 0) texts_ = TextsOf(*sheet.Target().List(), index);
  }
  void Refresh() override {
    for (int i = 0; i < kFields; ++i) edits_[i]->setText(texts_[i]);
  }

 private:
  std::array<QLineEdit*, kFields> edits_{};
  Texts texts_;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // Room 3 (its list file's extension 6D0) with its messages.
  CItem place;
  place.m_nKind = KIND_CONFERENCE;
  CItemArray room;
  room.AddItemDefaults(-1, 0, 0, "FORUM.6D0", "room", KIND_CONFERENCE, 0);
  room.m_pPlace = &place;
  const std::string name = gui::ToCp932(QStringLiteral("ﾊﾝﾄﾞﾙ名")).value_or("");
  for (int i = 1; i <= kMessages; ++i) {
    const std::string title = gui::ToCp932(QStringLiteral("題名 %1 の発言").arg(i)).value_or("");
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(i) * 10000000u;
    time.dwHighDateTime = 0x01c00000u;
    const int at = room.AddItem(0, i, 0, "ABC01234", title.c_str(), -3, 10, time, "", name.c_str(), i % 7, 0);
    room.GetAt(at)->m_nLink = i > 1 ? i - 1 : 0;
  }

  CModelessPropSheet::RegisterPage(PropPage::Mes, [] { return new MessagePage; });
  RegisterPropertiesWindow(nullptr);
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  CPropertyFrame* frame = CPropertyFrame::Create(&owner, 0);
  auto* sheet = frame ? frame->findChild<CModelessPropSheet*>() : nullptr;
  if (!sheet) return 2;
  frame->show();
  QApplication::processEvents();

  CItemRecord request;
  request.m_pList = &room;
  request.m_nMode = 1;
  const auto show = [&](int index) {
    request.m_nIndex = index;
    request.m_pItem = room.GetAt(index);
    sheet->ShowItemProperties(&request, nullptr);
  };
  show(1);  // the set is built once
  if (sheet->MainPage() != PropPage::Mes || sheet->GetActiveIndex() != 0) return 2;

  constexpr int kRuns = 3;
  const double measured = benchtiming::Best(kRuns, [&] {
    for (int i = 1; i <= kMessages; ++i) show(i);
  });
  if (sheet->Target().ShownIndex() != kMessages) return 2;

  QWidget plain;
  std::array<QLineEdit*, kFields> edits{};
  for (int i = 0; i < kFields; ++i) {
    edits[i] = new QLineEdit(&plain);
    edits[i]->setReadOnly(true);
    edits[i]->setGeometry(80, 4 + 22 * i, 240, 20);
  }
  plain.resize(380, 200);
  plain.show();
  QApplication::processEvents();
  const double baseline = benchtiming::Best(kRuns, [&] {
    for (int i = 1; i <= kMessages; ++i) {
      const Texts texts = TextsOf(room, i);
      for (int f = 0; f < kFields; ++f) edits[f]->setText(texts[f]);
    }
  });

  delete frame;
  return benchtiming::Report("bench_properties_walk (10000 messages)", measured, baseline, 3.0);
}
