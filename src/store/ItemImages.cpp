/*
 * Picks an entry's image bits from its kind, flags, line count and, for messages, the logged-in
 * user. ImageBits works out the full value, asking IsOwnMessage about messages, and
 * GetSubItemImage then takes bit 0x80 away unless the caller wants it.
 */
#include "store/ItemImages.h"

#include <string>

#include "platform/FileTime.h"
#include "store/Item.h"
#include "store/StoreDocument.h"

namespace {

constexpr int kMark = 0x80;

// A message with replies is never marked as own. With no user logged in the ID is empty, and the
// test for that keeps it from matching an entry whose m_szId is empty.
bool IsOwnMessage(const CItem& item, const CItem* place) {
  if (item.m_nFirstChild != -1) return false;
  if (place && (place->m_nKind == KIND_FORUM_NOTICES || place->m_nKind == KIND_FORUM_BOARD)) return false;
  StoreDocument* doc = GetOpenDocument();
  if (!doc) return false;
  std::string user = doc->GetLoggedInUserID();
  return !user.empty() && user == item.m_szId;
}

int ImageBits(const CItem& item, const CItem* place) {
  const DWORD flags = item.GetFlags();
  const bool gone = flags & ITEM_GONE;
  const bool text = item.m_nLines > 0;
  switch (item.m_nKind) {
    case KIND_LIB_JPEG:
    case KIND_LIB_NAPLPS:
    case KIND_LIB_TEXT:
    case KIND_LIB_BINARY: return text ? 0x12 : 0x16;
    case KIND_MESSAGE: {
      if (gone) return 0x02;
      int bits = text ? 0x02 : 0x06;
      if (IsOwnMessage(item, place)) bits |= kMark;
      return bits;
    }
    case KIND_MAIL_TO_SEND:
    case KIND_MAIL_TO_FORWARD:
    case KIND_BINARY_MAIL_TO_SEND: return 0x22;
    case KIND_POST_TO_SEND:
    case KIND_UPLOAD: return 0x42;
    case KIND_SEND_STATUS: return gone || qv::ToTicks(item.m_time2) != 0 ? 0x02 : 0x82;
    case KIND_RECEIVED_MAIL:
      if (!gone && item.m_szKey[0] != '\0') {
        if (flags & (CONTENT_NAPLPS | CONTENT_BINARY)) return 0x92;
        return text ? 0x82 : 0x86;
      }
      return 0x02;
    default: return 0x02;
  }
}

}  // namespace

int GetSubItemImage(const CItem& item, BOOL ownMark, const CItem* place) {
  int bits = ImageBits(item, place);
  // Only the mark is cleared, the other bits stay: 0x86 becomes 0x06.
  return ownMark ? bits : bits & ~kMark;
}
