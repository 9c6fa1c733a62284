/*
 * Picks and fills the tabs of a properties window for whatever entry or place a view reports. A
 * request record becomes a query, SelectPropertyPages turns the query into a page set, and the
 * sheet swaps its tabs to match before handing the entry's values to the pages. Page makers sit in
 * a process-wide registry that the sheet's constructor reads once, so a family registered later is
 * missing from a sheet already made. While the edit target holds an entry, the sheet is also a
 * view of its document, so a deletion there empties the window. A small host widget fits the sheet
 * to the interface the floating frame works with.
 */
#include "dialogs/gui/ModelessPropSheet.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/UiChannel.h"
#include "platform/UiServices.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/QuorvelApp.h"
#include "shell/gui/base/GuiText.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "store/PathNames.h"

namespace {

constexpr UINT kIdsNoProperties = 65151;
constexpr int kIdNoneText = 1000;

// The function-local static is built at first use, so a registration made during static
// initialization finds a constructed map whatever the order of the source files.
std::map<PropPage, CModelessPropSheet::PageMaker>& Registry() {
  static std::map<PropPage, CModelessPropSheet::PageMaker> registry;
  return registry;
}

bool& AdvancedOptions() {
  static bool on = false;
  return on;
}

// The program's advanced options ("z" on its command line), or the flag set.
bool Advanced() {
  CQuorvelApp* app = CQuorvelApp::Instance();
  return AdvancedOptions() || (app && app->m_bAdvancedOptions != 0);
}

// The owning place's number and kind of a request.
void PlaceOf(const CItemRecord& request, PropertyQuery& query) {
  CItemArray* list = request.m_pList;
  // Without a list or an item the query keeps its default place fields.
  if (!list || !request.m_pItem) return;
  // Keys 0 to 255 are themselves place kinds: key 5 gives placeKind 5 and the item's own number.
  // Any other key describes an entry, so its kind and number come from the list holding it.
  if (query.key >= 0 && query.key < 256) {
    query.placeNumber = request.m_pItem->m_nNumber;  // a place: its own number
    query.placeKind = query.key;
    return;
  }
  if (list->m_pPlace) query.placeKind = list->m_pPlace->m_nKind;
  // The first entry's ID stands for the whole list here; an empty list leaves placeNumber as it
  // was.
  if (list->GetCount() > 0) query.placeNumber = GetExtensionNumber(list->GetId(0));
  query.contentBits = list->GetFlags(request.m_nIndex);
}

// Shows what the sheet holds in the frame beside the main window.
class PropertiesSheetHost final : public PropertySheetWidget {
 public:
  PropertiesSheetHost(QWidget* frame, std::function<CNifDoc*()> document, int pinned) : PropertySheetWidget(frame) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sheet_ = new CModelessPropSheet(frame, this, std::move(document), &qv::MainFrameChannel());
    // The layout makes the sheet a child of this host, so Qt deletes it together with the host.
    layout->addWidget(sheet_);
    if (pinned) sheet_->SetPinned();
    resize(sheet_->sizeHint());
    frame->resize(size());
  }
  void SetPinned(int pinned) override {
    // Pinning goes one way: zero leaves the sheet as it is and does not unpin it.
    if (pinned) sheet_->SetPinned();
  }
  void PinAndShow() override {
    sheet_->SetPinned();
    window()->show();
  }
  void ShowEmptySelection() override {
    CItemRecord none;
    none.m_nMode = 0;
    sheet_->ShowItemProperties(&none, nullptr);
  }
  void ShowEventLogProperties() override {
    CItemRecord log;
    log.m_nMode = 3;
    sheet_->ShowItemProperties(&log, nullptr);
  }
  void ShowTerminalProperties() override {
    CItemRecord term;
    term.m_nMode = 2;
    sheet_->ShowItemProperties(&term, nullptr);
  }
  void ShowItemProperties(const CItemRecord* request, QWidget* callerFrame) override {
    sheet_->ShowItemProperties(request, callerFrame);
  }
  void InsertAddress(const std::string& address) override { sheet_->InsertAddress(address); }
  void OnFrameClose() override { sheet_->HideSheet(); }
  void UpdateControls() override { sheet_->UpdateHelpButton(); }

 private:
  CModelessPropSheet* sheet_;
};

}  // namespace

CPropNone::CPropNone() : CPropertyItemPage(kTemplate) {
  SetCaption(gui::LoadText(61031));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(gui::LoadText(kIdsNoProperties), this);
  gui::SetControlId(text, kIdNoneText);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
}

const gui::HelpIdPair* CPropNone::GetHelpIds() const {
  static const gui::HelpIdPair table[] = {{kIdNoneText, 0x20000 + kTemplate}, {0, 0}};
  return table;
}

void CModelessPropSheet::RegisterPage(PropPage kind, PageMaker maker) { Registry()[kind] = std::move(maker); }

void CModelessPropSheet::SetAdvancedOptions(bool on) { AdvancedOptions() = on; }

bool CModelessPropSheet::AdvancedOptionsOn() { return Advanced(); }

CModelessPropSheet::CModelessPropSheet(QWidget* frame, QWidget* parent, std::function<CNifDoc*()> document,
                                       qv::UiChannel* channel)
    : CMyModelessSheet(frame, parent), frame_(frame), document_(std::move(document)), target_(nullptr, channel) {
  // This page is made here and not through the registry, so the fallback for an unknown kind
  // exists in every sheet. The loop skips a registered None maker, which would otherwise replace
  // this pointer and leak the page.
  pages_[PropPage::None] = new CPropNone;
  for (const auto& [kind, maker] : Registry()) {
    if (kind == PropPage::None || !maker) continue;
    // A maker may return null; its kind then counts as not built, as if it had not been
    // registered.
    if (CPropertyItemPage* page = maker()) pages_[kind] = page;
  }
  // Every item page has one size; a rebuilt sheet keeps it.
  setMinimumSize(380, 180);
  AddPageOf(PropPage::None);
  SetTitleWord(0);
}

CModelessPropSheet::~CModelessPropSheet() {
  // Leaving the document's view list comes first, so that no hint reaches a half-destroyed sheet.
  // The pages are then taken out of the sheet before they are deleted, because pages_ owns them
  // whether or not they are on show.
  if (watched_) watched_->Views().RemoveView(this);
  RemoveAllPages();
  for (auto& [kind, page] : pages_) delete page;
}

CPropertyItemPage* CModelessPropSheet::PageOf(PropPage kind) const {
  // Looking up with find keeps an unknown kind from being inserted as a null page.
  const auto at = pages_.find(kind);
  return at == pages_.end() ? nullptr : at->second;
}

void CModelessPropSheet::AddPageOf(PropPage kind) {
  if (CPropertyItemPage* page = PageOf(kind)) AddPage(page);
}

void CModelessPropSheet::SetTitleWord(UINT word) {
  title_ = gui::FromCp932(PropertyFrameTitle(word));
  if (frame_) frame_->setWindowTitle(title_);
}

QString CModelessPropSheet::FrameTitle() const { return title_; }

// Runs the page selection twice: first to learn the main page, then, after any fallback to None,
// with the pages now on show so that the selection can tell whether a rebuild is due. A null
// request is handled as mode 0. Just mode 1 reaches the edit target; other modes clear it.
void CModelessPropSheet::ShowItemProperties(const CItemRecord* request, QWidget* callerFrame) {
  CItemRecord none;
  none.m_nMode = 0;
  if (!request) request = &none;
  PropertyQuery query;
  query.key = PropertyKeyOf(*request);
  query.advanced = Advanced();
  // Lists are held through the document open now.
  CNifDoc* doc = document_ ? document_() : nullptr;
  if (doc != targetDoc_) {
    target_.SetDocument(doc);
    targetDoc_ = doc;
  }
  // An item its list no longer holds shows nothing.
  if (request->m_nMode == 1 && !target_.Show(*request, callerFrame)) {
    query.key = 256;
  } else if (request->m_nMode != 1) {
    target_.Clear();
  } else {
    PlaceOf(*request, query);
  }
  PropPage main = SelectPropertyPages(query).main;
  // A main page not built yet shows nothing either.
  if (!PageOf(main)) {
    query.key = 256;
    target_.Clear();
    main = PropPage::None;
  }
  // Both members still describe the previous request at this point; they are updated further down,
  // after the second selection has compared against them.
  query.shownMain = mainPage_;
  query.shownReservePage = reservePage_;
  const PropertyPageSet set = SelectPropertyPages(query);
  const bool rebuild = set.rebuild || GetPageCount() == 0;
  if (rebuild) {
    // Input and painting stay off while the tabs are torn down and refilled. The closing block
    // turns them on again under the same rebuild condition, so the two blocks must stay paired.
    setEnabled(false);
    setUpdatesEnabled(false);
    RemoveAllPages();
    SetTitleWord(set.captionWord);
  } else if (query.key != shownKey_) {
    SetTitleWord(set.captionWord);
  }
  // The set in order: pages present that no longer apply go, missing ones come.
  for (int i = GetPageCount() - 1; i >= 0; --i) {
    const auto* page = GetPage(i);
    bool wanted = false;
    for (PropPage kind : set.pages) wanted = wanted || PageOf(kind) == page;
    if (!wanted) RemovePage(i);
  }
  for (PropPage kind : set.pages) {
    CPropertyItemPage* page = PageOf(kind);
    if (page && GetPageIndex(page) < 0) AddPage(page);
  }
  reservePage_ = set.reservation != 0;
  for (PropPage kind : set.pages) {
    if (CPropertyItemPage* page = PageOf(kind)) {
      // The flag is cleared before filling because a page takes its values now but may load its
      // controls later; a page that becomes active unfilled refreshes itself then.
      page->SetFilled(false);
      page->Fill(*this);
    }
  }
  shownKey_ = query.key;
  // The cast holds because the pages added to this sheet come from pages_, which stores
  // CPropertyItemPage pointers.
  if (auto* active = static_cast<CPropertyItemPage*>(GetActivePage())) {
    active->Refresh();
    active->SetFilled(true);
  }
  mainPage_ = set.main;
  // Watch the document only while one of its entries is shown (nothing is
  // shown before a document closes, so a watched document is alive).
  CNifDoc* watch = target_.Holds() ? doc : nullptr;
  if (watch != watched_) {
    if (watched_) watched_->Views().RemoveView(this);
    if (watch) watch->Views().AddView(this);
    watched_ = watch;
  }
  if (rebuild) {
    SetActivePage(0);
    setUpdatesEnabled(true);
    setEnabled(true);
    update();
  }
}

void CModelessPropSheet::Revalidate() {
  // A negative index from Resolve means the entry is gone. With nothing held there is nothing to
  // check, so repeated hints do no further work.
  if (target_.Holds() && target_.Resolve() < 0) ShowItemProperties(nullptr, nullptr);
}

// The hint's object is not consulted. The target is resolved again instead, so a deletion
// elsewhere costs one lookup and leaves the shown pages alone.
void CModelessPropSheet::OnHint(uint32_t hint, const HintObject& object) {
  (void)object;
  switch (hint) {
    case HINT_ENTRY_DELETED:
    case HINT_PLACE_DELETED:
    case HINT_PLACE_LIST_RESET:
    case HINT_TREE_RELEASE: Revalidate(); break;
    default: break;
  }
}

void CModelessPropSheet::InsertAddress(const std::string& id) {
  const bool destination =
      mainPage_ == PropPage::Write || mainPage_ == PropPage::ForwardMail || mainPage_ == PropPage::SendBinMail;
  CPropertyItemPage* main = PageOf(mainPage_);
  // AppendAddress is tried last, so no page text changes when the main page takes no addresses or
  // the entry is gone. The beep does not end the call: the frame, the main page and the address
  // book are still brought up.
  if (!destination || !main || target_.Resolve() < 0 || !main->AppendAddress(id)) {
    qv::Ui().MessageBeep(MB_OK);
  }
  if (frame_ && frame_->isHidden()) frame_->show();
  if (main && GetActivePage() != main) SetActivePage(main);
  CQuorvelApp* app = CQuorvelApp::Instance();
  if (CMainFrame* mainFrame = app ? app->MainFrame() : nullptr) mainFrame->ShowAddressBook();
}

void RegisterPropertiesWindow(std::function<CNifDoc*()> document) {
  // The lambda keeps its own copy of the document function, since the maker outlives this call and
  // may run when the frame first needs a sheet.
  CPropertyFrame::SetSheetMaker([document](QWidget* frame, int pinned) -> PropertySheetWidget* {
    return new PropertiesSheetHost(frame, document, pinned);
  });
}
