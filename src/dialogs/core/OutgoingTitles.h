// How the main pages of outgoing items make their titles: the automatic
// title of each page, what a template choice does to title and bits, the
// template combo's positions and the type combos' bits. Pure functions on
// facts gathered once from the store; no window here.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32Types.h"

class CNifDoc;
class CItemArray;

// The outgoing pages whose title the program may set.
enum class OutgoingPage { Write, ForwardMail, WriteMes, UploadFile };

// What the automatic title of an item depends on.
struct TitleFacts {
  DWORD flags = 0;                  // the item's m_dwFlags
  bool originalFound = false;       // mail: the answered or forwarded entry exists
  std::string originalTitle;        // its reply title (folded) or its forward title
  bool hasParent = false;           // post: the post has a parent in its list
  std::string parentReplyTitle;     // the parent's reply title, folded
  int parentReplyMade = 0;          // 1 when a title was made, 0 when only folded
  std::string parentUnfoldedTitle;  // the parent's reply title without folding
};

// One entry of the templates place as the template combo sees it.
struct TemplateChoice {
  int number = 0;            // m_nNumber
  std::string name;          // m_szTitle, the combo text
  std::string messageTitle;  // m_strUserID, the title given to messages
};

// What a title rule writes into the shown item.
struct TitleOutcome {
  bool applied = false;      // false: nothing changes
  bool titleSet = false;     // the title (and its edit) takes `title`
  std::string title;         // at most 40 bytes, never a split pair
  DWORD flags = 0;           // the item's bits afterwards
  bool autoBox = false;      // check box 192 afterwards (pages with one; 167 read-only while set)
  bool templateSet = false;  // m_nTemplate takes templateNumber
  int templateNumber = 0;
  bool entryEdited = false;    // WM_ENTRY_EDITED
  bool contentEdited = false;  // WM_ENTRY_CONTENT_EDITED
};

inline constexpr size_t kOutgoingTitleBytes = 40;

// Gathers the facts of the entry at index of list (a reply's or forward's
// original through its shortcut, a post's parent).
TitleFacts GatherTitleFacts(CNifDoc* doc, const CItemArray& list, int index);

// The page's automatic title (check box 192 checked, or a template choice).
TitleOutcome AutomaticTitle(OutgoingPage page, const TitleFacts& facts);

// The choice of combo index `index` of the template combo. templates holds
// the templates place's entries (entry 0, the place's head, is not offered);
// available false when the list cannot be had: nothing changes.
TitleOutcome ApplyTemplateChoice(OutgoingPage page, const TitleFacts& facts,
                                 const std::vector<TemplateChoice>& templates, bool available, int index);

// Check box 192 of the forward and post pages, set or cleared by the user.
TitleOutcome AutoTitleBox(OutgoingPage page, const TitleFacts& facts, bool checked);

// The combo index of a template number (0 for none or a number not found),
// and the number of a combo index (0 outside the list).
int TemplateComboIndex(const std::vector<TemplateChoice>& templates, int templateNumber);
int TemplateNumberOfIndex(const std::vector<TemplateChoice>& templates, int index);

// The templates of the templates place of the open document; false when the
// list cannot be had.
bool LoadTemplateChoices(std::vector<TemplateChoice>* out);

// The type combos: binary mail ("ﾊﾞｲﾅﾘ", "NAPLPS") and upload ("ﾃｷｽﾄ",
// "ﾊﾞｲﾅﾘ", "NAPLPS", "JPEG"), their content bits under kContentTypeMask.
inline constexpr DWORD kContentTypeMask = 0x1820;
int BinaryMailTypeIndex(DWORD flags);
DWORD BinaryMailTypeBits(int index);
int UploadTypeIndex(DWORD flags);
DWORD UploadTypeBits(int index);

// The conversion combo of a received mail ("未設定", "なし", "Base 64").
inline constexpr DWORD kConversionMask = 0x300000;
int ConversionIndex(DWORD flags);
DWORD ConversionBits(int index);
// The combo may be used only when the mail's parts are not found by the decoder.
bool ConversionSelectable(DWORD flags);

// A folder setting as a file dialog's first folder: one trailing '/' is
// dropped unless the folder is the root.
std::string TrimFolderSeparator(std::string folder);
