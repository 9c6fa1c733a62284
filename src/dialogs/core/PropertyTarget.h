// What the properties window shows, held so that an edit never reaches a
// record that has gone: the list by a use taken from the list cache, the
// entry by its unique id, found again before every write. Writes go through
// the list's locked setters, at the record's widths, cut on a whole
// character, and the edited entry is announced to the main frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

class CItemArray;
class CNifDoc;
struct CItemRecord;

namespace qv {
class UiChannel;
}

class CPropertyTarget {
 public:
  CPropertyTarget(CNifDoc* doc, qv::UiChannel* channel) : doc_(doc), channel_(channel) {}
  ~CPropertyTarget() { Clear(); }
  CPropertyTarget(const CPropertyTarget&) = delete;
  CPropertyTarget& operator=(const CPropertyTarget&) = delete;

  // Holds the request's entry; false (and nothing held) when its list no
  // longer holds it.
  bool Show(const CItemRecord& request, void* callerFrame);
  // Lets the list go.
  void Clear();

  // The user document whose lists are shown next (what is held goes first).
  void SetDocument(CNifDoc* doc) {
    Clear();
    doc_ = doc;
  }
  bool Holds() const { return list_ != nullptr; }
  // The shown entry's index now; -1 when it has gone.
  int Resolve() const;
  CItemArray* List() const { return list_; }
  int UniqueId() const { return uid_; }
  int Kind() const { return kind_; }
  int ShownIndex() const { return shownIndex_; }
  void* CallerFrame() const { return callerFrame_; }

  // Each answers false and changes nothing when the entry has gone.
  bool SetTitle(std::string_view text);  // 63 bytes; outgoing items 40
  bool SetName(std::string_view text);   // 39 bytes
  bool SetKey(std::string_view text);    // 8 bytes
  bool SetUserID(const std::string& text);
  bool SetFilePath(const std::string& text);
  bool SetReservation(int state);
  bool SetFlagBits(DWORD bits, DWORD mask);
  // Any other write, under the same rules: write gets the list and the
  // entry's index now; notice 0 announces nothing.
  bool Edit(UINT notice, const std::function<void(CItemArray&, int)>& write);

  // The width of a kind's title in bytes, without the terminator.
  static size_t TitleBytes(int kind);

 private:
  void Notify(UINT code, int index);

  CNifDoc* doc_;
  qv::UiChannel* channel_;
  CItemArray* list_ = nullptr;
  bool used_ = false;  // a use of the list cache is held
  int uid_ = 0;
  int kind_ = 0;
  int shownIndex_ = -1;
  void* callerFrame_ = nullptr;
};
