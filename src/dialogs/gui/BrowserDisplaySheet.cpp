/*
 * Lets the user edit one working copy of a frame's display values on three modal pages and then
 * applies the difference. The pages hold references or pointers into that copy, and each moves its
 * controls' state in and out through DoDataExchange. After OK, the edited copy is compared with an
 * untouched one taken before the sheet opened, and the outcome decides which trees are redone and
 * whether a reopen message is posted. The class-wide state is written before any of that happens.
 */
#include "dialogs/gui/BrowserDisplaySheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/gui/kit/PropertySheet.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "shell/core/BrowserState.h"
#include "shell/gui/PlaceView.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/SubView.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsCaption = 1052;
const gui::HelpIdPair kNoHelpIds[] = {{0, 0}};

// A picture of a layout: the place tree, the subject tree and the message
// pane as the frame arranges them (icons 129 to 132).
QPixmap LayoutPicture(int layout) {
  // drawRect with a one-pixel pen covers one pixel more than the given width and height, so panes
  // reach 47 and 35 in a 48 by 36 picture. Neighbours share a border line: in case 0 the place
  // pane ends at x = 16, where the subject pane starts, and 16 + 31 = 47.
  QPixmap picture(48, 36);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setPen(Qt::black);
  const QColor place(0x9c, 0xc4, 0xe4), subject(0xe4, 0xd0, 0x9c), message(0xf4, 0xf4, 0xf4);
  const auto pane = [&p](const QRect& r, const QColor& c) {
    p.fillRect(r, c);
    p.drawRect(r);
  };
  switch (layout) {
    case 0:  // the trees on the left, the message on the right
      pane({0, 0, 16, 35}, place);
      pane({16, 0, 31, 17}, subject);
      pane({16, 17, 31, 18}, message);
      break;
    case 1:  // the trees above each other, the message wide on the right
      pane({0, 0, 14, 17}, place);
      pane({0, 17, 14, 18}, subject);
      pane({14, 0, 33, 35}, message);
      break;
    case 2:  // three rows
      pane({0, 0, 47, 11}, place);
      pane({0, 11, 47, 11}, subject);
      pane({0, 22, 47, 13}, message);
      break;
    default:  // the two trees side by side on top
      pane({0, 0, 20, 17}, place);
      pane({20, 0, 27, 17}, subject);
      pane({0, 17, 47, 18}, message);
      break;
  }
  return picture;
}

}  // namespace

// Keeps a reference to the caller's values, which must outlive the page.
CBrowserViewPage::CBrowserViewPage(customize::BrowserDisplayValues& values)
    : CMyPropertyPage(20581, 70100), values_(values) {}

const gui::HelpIdPair* CBrowserViewPage::GetHelpIds() const { return kNoHelpIds; }

bool CBrowserViewPage::OnInitDialog() {
  layout_ = new QButtonGroup(this);
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(gui::LoadText(static_cast<UINT>(70103 + i)), this);
    gui::SetControlId(radio, 206 + i);
    // The button id is the layout number itself, so checkedId can be stored without a lookup.
    // Layout 2, for example, has text 70105, radio 208 and icon 308.
    layout_->addButton(radio, i);
    auto* icon = new QLabel(this);
    icon->setPixmap(LayoutPicture(i));
    gui::SetControlId(icon, 306 + i);
    grid->addWidget(icon, i, 0);
    grid->addWidget(radio, i, 1);
  }
  // Row 4 lies below the four radio rows and is empty; it takes the spare height so that the rows
  // stay together at the top.
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(1, 1);
  return DoDataExchange(false);
}

bool CBrowserViewPage::DoDataExchange(bool save) {
  if (save) {
    // checkedId is -1 while no radio is checked, which happens when the loaded layout matches no
    // button. The stored value is then left as it was.
    if (layout_->checkedId() >= 0) values_.layout = layout_->checkedId();
  } else if (QAbstractButton* radio = layout_->button(values_.layout)) {
    radio->setChecked(true);
  }
  return true;
}

CTreeOptionsPage::CTreeOptionsPage(UINT templateId, UINT captionId, int& order, std::vector<Radio> radios,
                                   std::vector<std::pair<int*, Radio>> checks)
    : CMyPropertyPage(templateId, captionId), order_(order), radios_(std::move(radios)), checks_(std::move(checks)) {}

// The order value is a radio's position in radios_, not its control id, so reordering that list
// changes what a stored number means. boxes_ is filled in step with checks_, because
// DoDataExchange pairs them by index.
bool CTreeOptionsPage::OnInitDialog() {
  group_ = new QButtonGroup(this);
  auto* grid = new QGridLayout(this);
  for (size_t i = 0; i < radios_.size(); ++i) {
    auto* radio = new QRadioButton(gui::LoadText(radios_[i].text), this);
    gui::SetControlId(radio, radios_[i].id);
    group_->addButton(radio, static_cast<int>(i));
    grid->addWidget(radio, static_cast<int>(i), 0);
  }
  for (size_t i = 0; i < checks_.size(); ++i) {
    auto* box = new QCheckBox(gui::LoadText(checks_[i].second.text), this);
    gui::SetControlId(box, checks_[i].second.id);
    boxes_.push_back(box);
    grid->addWidget(box, static_cast<int>(i), 1);
  }
  // The first row below the longer column takes the spare height: with 3 radios and 4 boxes that
  // is row 4, with 6 and 8 it is row 8.
  grid->setRowStretch(static_cast<int>(std::max(radios_.size(), checks_.size())), 1);
  return DoDataExchange(false);
}

bool CTreeOptionsPage::DoDataExchange(bool save) {
  if (save) {
    if (group_->checkedId() >= 0) order_ = group_->checkedId();
  } else if (QAbstractButton* radio = group_->button(order_)) {
    radio->setChecked(true);
  }
  for (size_t i = 0; i < checks_.size(); ++i) {
    // Any non-zero option loads as checked, but saving writes exactly 1 or 0.
    if (save) *checks_[i].first = boxes_[i]->isChecked() ? 1 : 0;
    else boxes_[i]->setChecked(*checks_[i].first != 0);
  }
  return true;
}

// place: order, numbers first, mail first, show number, show id.
CPlaceSortPage::CPlaceSortPage(customize::BrowserDisplayValues& v)
    : CTreeOptionsPage(20591, 70101, v.place[0], {{229, 70107}, {230, 70108}, {231, 70109}},
                       {{&v.place[2], {233, 70110}},
                        {&v.place[3], {258, 70111}},
                        {&v.place[1], {232, 70112}},
                        {&v.place[4], {259, 70113}}}) {}

const gui::HelpIdPair* CPlaceSortPage::GetHelpIds() const { return kNoHelpIds; }

// subject: sort key, reverse, handle, number, date, size, references,
// comment tree, always allow delete.
CSubSortPage::CSubSortPage(customize::BrowserDisplayValues& v)
    : CTreeOptionsPage(20592, 70102, v.subject[0],
                       {{229, 70114}, {232, 70115}, {230, 70108}, {231, 70116}, {235, 70117}, {234, 70118}},
                       {{&v.subject[2], {238, 70119}},
                        {&v.subject[8], {240, 70120}},
                        {&v.subject[1], {247, 70121}},
                        {&v.subject[3], {258, 70122}},
                        {&v.subject[4], {260, 70123}},
                        {&v.subject[7], {265, 70124}},
                        {&v.subject[5], {261, 70125}},
                        {&v.subject[6], {262, 70126}}}) {}

const gui::HelpIdPair* CSubSortPage::GetHelpIds() const { return kNoHelpIds; }

namespace {

// The reverse of ValuesOf. The array positions used here, in ValuesOf and in the page constructors
// must agree, or a box would change another option.
void PutOptions(CBrowserState& s, const customize::BrowserDisplayValues& v) {
  s.m_nPlaceOrder = v.place[0];
  s.m_bPlaceNumbersFirst = v.place[1];
  s.m_bPlaceMailFirst = v.place[2];
  s.m_bPlaceShowNumber = v.place[3];
  s.m_bPlaceShowId = v.place[4];
  s.m_nSubjectSortKey = v.subject[0];
  s.m_bSubjectReverse = v.subject[1];
  s.m_bSubjectShowHandle = v.subject[2];
  s.m_bSubjectShowNumber = v.subject[3];
  s.m_bSubjectShowDate = v.subject[4];
  s.m_bSubjectShowSize = v.subject[5];
  s.m_bSubjectShowRefCount = v.subject[6];
  s.m_bSubjectCommentTree = v.subject[7];
  s.m_bSubjectAlwaysDelete = v.subject[8];
}

// The layout is passed separately because a frame's own layout can differ from the m_nLayout kept
// in the class state.
customize::BrowserDisplayValues ValuesOf(const CBrowserState& s, int layout) {
  customize::BrowserDisplayValues v;
  v.layout = layout;
  v.place = {s.m_nPlaceOrder, s.m_bPlaceNumbersFirst, s.m_bPlaceMailFirst, s.m_bPlaceShowNumber, s.m_bPlaceShowId};
  v.subject = {s.m_nSubjectSortKey,      s.m_bSubjectReverse,     s.m_bSubjectShowHandle,
               s.m_bSubjectShowNumber,   s.m_bSubjectShowDate,    s.m_bSubjectShowSize,
               s.m_bSubjectShowRefCount, s.m_bSubjectCommentTree, s.m_bSubjectAlwaysDelete};
  return v;
}

}  // namespace

// Starts from the class-wide state and lets each pane store its own options over it. A view that
// is null or lacks the interface leaves the class values standing. The state is a local copy and
// is not written back.
customize::BrowserDisplayValues FrameDisplayValues(const CSplitterFrame& frame) {
  CBrowserState s = CSplitterFrame::ClassState(frame.Document());
  if (const auto* place = dynamic_cast<const PlacePaneApi*>(frame.GetPlaceView())) place->StoreOptions(s);
  if (const auto* subject = dynamic_cast<const SubjectPaneApi*>(frame.GetSubjectView())) subject->StoreOptions(s);
  return ValuesOf(s, frame.Layout());
}

bool RunBrowserDisplaySheet(CSplitterFrame& frame) {
  CNifDoc* doc = frame.Document();
  const customize::BrowserDisplayValues before = FrameDisplayValues(frame);
  customize::BrowserDisplayValues values = before;
  CBrowserViewPage view(values);
  CPlaceSortPage place(values);
  CSubSortPage subject(values);
  // Brings a stored page number into the range of the three pages, so 5 opens page 2. The numbers
  // follow the order of the AddPage calls below.
  const int first = std::clamp(CSplitterFrame::ClassState(doc).m_nDisplayPage, 0, 2);
  CMyPropertySheet sheet(kIdsCaption, nullptr, static_cast<UINT>(first));
  sheet.setObjectName(QStringLiteral("sheet1052"));
  sheet.AddPage(&view);
  sheet.AddPage(&place);
  sheet.AddPage(&subject);
  const bool ok = sheet.DoModal() == IDOK;
  const int last = sheet.GetLastActivePage();
  // The pages are locals of this function, not owned by the sheet, so they are taken out before
  // the sheet is destroyed.
  sheet.RemoveAllPages();
  if (!ok) {
    // Cancel drops the edited values but still remembers the page that was last open.
    CBrowserState s = CSplitterFrame::ClassState(doc);
    s.m_nDisplayPage = last;
    CSplitterFrame::SetClassState(doc, s);
    return false;
  }
  frame.SaveFrameState();
  // Read only after SaveFrameState, so that anything that call puts into the class state is not
  // overwritten by an older copy.
  CBrowserState s = CSplitterFrame::ClassState(doc);
  PutOptions(s, values);
  // Needs the stored layout as it was, so this runs before m_nLayout is replaced below.
  const customize::BrowserDisplayOutcome outcome = customize::BrowserDisplayDecision(before, values, s.m_nLayout);
  if (outcome.reopen) {
    s.m_nLayout = values.layout;
    // Sizes stored for the previous layout are not carried over to the new one.
    s.m_nFirstSize = -1;
    s.m_nSecondSize = -1;
  }
  s.m_nDisplayPage = last;
  CSplitterFrame::SetClassState(doc, s);
  if (outcome.rebuildPlaceTree) {
    if (auto* tree = dynamic_cast<CPlaceView*>(frame.GetPlaceView())) {
      tree->Model().SetOptions({values.place[0], values.place[1] != 0, values.place[2] != 0}, values.place[3] != 0,
                               values.place[4] != 0);
      tree->Rebuild();
    }
  }
  if (outcome.refillSubjectTree) {
    if (auto* tree = dynamic_cast<CSubView*>(frame.GetSubjectView())) {
      const auto& v = values.subject;
      // The values go in the order of the subject array; only the sort key stays a number, the
      // rest become flags.
      tree->SetOptions({v[0], v[1] != 0, v[2] != 0, v[3] != 0, v[4] != 0, v[5] != 0, v[6] != 0, v[7] != 0, v[8] != 0});
    }
  }
  if (outcome.reopen) {
    // Posted last, when the new state is already stored. Without a document the message is
    // addressed to any document.
    qv::MainFrameChannel().post(
        qv::PostedMessage(WM_REOPEN_BROWSER, doc ? doc->GetDocumentSerial() : qv::kAnyDocument));
  }
  return true;
}

// Installs the function the frames call through displaySheet; the OK or Cancel result is dropped
// here.
void RegisterBrowserDisplaySheet() {
  CSplitterFrame::displaySheet = [](CSplitterFrame& frame) { RunBrowserDisplaySheet(frame); };
}
