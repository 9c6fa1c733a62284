/*
 * Computes the title, option bits and template number of an outgoing item without changing the
 * item. GatherTitleFacts reads the store once; the title rules then work on those facts and return
 * a TitleOutcome for the caller to apply. Each rule starts from Unchanged and sets what differs,
 * and a template choice without a title of its own falls back to AutomaticTitle. ITEM_OPTION marks
 * an automatic title and ITEM_RENAMED one the user has taken over. The remaining functions map
 * combo positions to numbers or content bits and back.
 */
#include "dialogs/core/OutgoingTitles.h"

#include "platform/StringTable.h"
#include "store/DbcsText.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "store/ReserveTexts.h"
#include "store/StoreDocument.h"

namespace {

constexpr int kKindMessage = -3;
constexpr int kKindForwardMail = -19;
constexpr int kKindPost = -14;

bool HasAutoBox(OutgoingPage page) { return page == OutgoingPage::ForwardMail || page == OutgoingPage::WriteMes; }

TitleOutcome Unchanged(OutgoingPage page, const TitleFacts& facts) {
  TitleOutcome out;
  out.flags = facts.flags;
  out.autoBox = HasAutoBox(page) && (facts.flags & ITEM_OPTION) != 0;
  return out;
}

void SetTitle(TitleOutcome& out, const std::string& title) {
  out.titleSet = true;
  out.title = CopyTextDbcsSafe(title, kOutgoingTitleBytes + 1);
  out.entryEdited = true;
}

// Only the forward and post pages have the box; they show the bit in it.
void SetOption(TitleOutcome& out, bool on) {
  if (on) {
    out.flags |= ITEM_OPTION;
  } else {
    out.flags &= ~ITEM_OPTION;
  }
  out.autoBox = on;
}

}  // namespace

TitleFacts GatherTitleFacts(CNifDoc* doc, const CItemArray& list, int index) {
  TitleFacts facts;
  if (index < 0 || index >= list.GetCount()) return facts;
  facts.flags = list.GetFlags(index);
  const int kind = list.GetKind(index);
  if (kind == kKindPost) {
    const int parent = list.GetParent(index);
    // Index 0 is the head of the list, so a parent must be above 0 to count as a message.
    if (parent > 0 && list.GetKind(parent) == kKindMessage) {
      facts.hasParent = true;
      facts.parentReplyMade = list.MakeReplyTitle(&facts.parentReplyTitle, parent, FALSE);
      list.MakeReplyTitle(&facts.parentUnfoldedTitle, parent, TRUE);
    }
    // A post needs its own list alone, so this path works without a document.
    return facts;
  }
  int place = -1;
  int entry = -1;
  // A mail is tied to its original through a shortcut: the entry found in the other list is the
  // mail's counterpart there, and that entry's parent is the original.
  if (!doc || !doc->FindShortcutOf(&place, &entry, list.GetAt(index))) return facts;
  CItemArray* source = doc->OpenPlaceListAt(place);
  if (!source) return facts;
  const int original = source->GetParent(entry);
  if (original > 0 && original < source->GetCount()) {
    facts.originalFound = true;
    if (kind == kKindForwardMail) {
      source->MakeForwardTitle(&facts.originalTitle, original);
    } else {
      source->MakeReplyTitle(&facts.originalTitle, original, FALSE);
    }
  }
  // The list opened above is released on the one path that got it; the titles were already written
  // into facts.
  doc->ReleasePlaceList(source);
  return facts;
}

TitleOutcome AutomaticTitle(OutgoingPage page, const TitleFacts& facts) {
  TitleOutcome out = Unchanged(page, facts);
  out.applied = true;
  switch (page) {
    case OutgoingPage::Write:
      // The bit is set directly, not through SetOption, because this page has no check box and
      // autoBox must stay false.
      out.flags |= ITEM_OPTION;
      SetTitle(out, facts.originalFound ? facts.originalTitle : qv::LoadString(IDS_NEW_MAIL_TITLE));
      break;
    case OutgoingPage::ForwardMail:
      SetOption(out, true);
      SetTitle(out, facts.originalFound ? facts.originalTitle : std::string());
      break;
    case OutgoingPage::WriteMes:
      if (facts.hasParent) {
        // When the parent's title was only folded and no reply title made, the title is still used
        // but the box ends up cleared.
        SetOption(out, facts.parentReplyMade != 0);
        SetTitle(out, facts.parentReplyTitle);
      } else {
        SetOption(out, false);
        SetTitle(out, qv::LoadString(IDS_NEW_POST_TITLE));
      }
      break;
    case OutgoingPage::UploadFile: SetTitle(out, qv::LoadString(IDS_NEW_UPLOAD_TITLE)); break;
  }
  return out;
}

TitleOutcome ApplyTemplateChoice(OutgoingPage page, const TitleFacts& facts,
                                 const std::vector<TemplateChoice>& templates, bool available, int index) {
  // Index 0, no template, passes even with an empty list; a higher index must lie inside it.
  if (!available || index < 0 || (index > 0 && index >= static_cast<int>(templates.size())))
    return Unchanged(page, facts);
  const bool typed = (facts.flags & ITEM_RENAMED) != 0;
  TitleOutcome out = Unchanged(page, facts);
  if (index > 0) {
    const std::string& t = templates[index].messageTitle;
    if (!typed && !t.empty()) {
      SetTitle(out, t);
      // A template's title replaces the automatic one, so the automatic bit goes.
      if (page != OutgoingPage::UploadFile) out.flags &= ~ITEM_OPTION;
      if (HasAutoBox(page)) out.autoBox = false;
    } else if (!typed) {
      // This replaces the whole outcome, so the template number and the edit marks have to be set
      // after it.
      out = AutomaticTitle(page, facts);
    }
    out.templateNumber = templates[index].number;
  } else {
    if (!typed) out = AutomaticTitle(page, facts);
    out.templateNumber = 0;
  }
  out.applied = true;
  out.templateSet = true;
  out.contentEdited = true;
  return out;
}

TitleOutcome AutoTitleBox(OutgoingPage page, const TitleFacts& facts, bool checked) {
  TitleOutcome out = Unchanged(page, facts);
  if (!HasAutoBox(page)) return out;
  if (page == OutgoingPage::ForwardMail) {
    if (checked) return AutomaticTitle(page, facts);
    out.applied = true;
    SetOption(out, false);
    // Clearing the box keeps the present title but marks it renamed, so a later template choice
    // leaves it alone.
    out.flags |= ITEM_RENAMED;
    return out;
  }
  out.applied = true;
  SetOption(out, checked);
  // On the post page the mark is set whether the box is checked or cleared. Checking it also puts
  // in the parent's unfolded reply title, if there is a parent.
  out.flags |= ITEM_RENAMED;
  if (checked && facts.hasParent) SetTitle(out, facts.parentUnfoldedTitle);
  return out;
}

int TemplateComboIndex(const std::vector<TemplateChoice>& templates, int templateNumber) {
  if (templateNumber == 0) return 0;
  // The search starts at 1 because entry 0 is the place's head, whose combo position stands for no
  // template.
  for (size_t i = 1; i < templates.size(); ++i)
    if (templates[i].number == templateNumber) return static_cast<int>(i);
  return 0;
}

int TemplateNumberOfIndex(const std::vector<TemplateChoice>& templates, int index) {
  if (index <= 0 || index >= static_cast<int>(templates.size())) return 0;
  return templates[index].number;
}

bool LoadTemplateChoices(std::vector<TemplateChoice>* out) {
  out->clear();
  StoreDocument* doc = GetOpenDocument();
  CItemArray* list = doc ? doc->OpenTemplateList() : nullptr;
  if (!list) return false;
  const int count = list->GetCount();
  // The head is copied too, so that combo and vector indexes agree.
  for (int i = 0; i < count; ++i) out->push_back({list->GetNumber(i), list->GetTitle(i), list->GetUserID(i)});
  doc->ReleaseTemplateList(list);
  return true;
}

int BinaryMailTypeIndex(DWORD flags) { return (flags & CONTENT_BINARY) ? 0 : 1; }

// Any index but 1, even -1 for no selection, gives binary.
DWORD BinaryMailTypeBits(int index) { return index == 1 ? CONTENT_NAPLPS : CONTENT_BINARY; }

int UploadTypeIndex(DWORD flags) {
  // The order decides when several bits are set: binary comes before NAPLPS, and NAPLPS before
  // JPEG.
  if (flags & CONTENT_BINARY) return 1;
  if (flags & CONTENT_NAPLPS) return 2;
  if (flags & CONTENT_JPEG) return 3;
  return 0;
}

DWORD UploadTypeBits(int index) {
  switch (index) {
    case 1: return CONTENT_BINARY;
    case 2: return CONTENT_NAPLPS;
    case 3: return CONTENT_JPEG;
    default: return 0;
  }
}

int ConversionIndex(DWORD flags) {
  // Masking first keeps the item's other bits from spoiling the match; a value that is neither
  // constant reads as not set.
  switch (flags & kConversionMask) {
    case ITEM_CONVERSION_NONE: return 1;
    case ITEM_CONVERSION_BASE64: return 2;
    default: return 0;
  }
}

DWORD ConversionBits(int index) {
  switch (index) {
    case 1: return ITEM_CONVERSION_NONE;
    case 2: return ITEM_CONVERSION_BASE64;
    default: return 0;
  }
}

bool ConversionSelectable(DWORD flags) { return (flags & (ITEM_HAS_MIME | ITEM_HAS_UUENCODE)) == 0; }

std::string TrimFolderSeparator(std::string folder) {
  // "/data/" becomes "/data", while "/" has size 1 and stays.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}
