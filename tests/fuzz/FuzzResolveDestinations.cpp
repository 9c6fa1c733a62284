// A random destination list and address book: the expansion never passes
// 19,999 bytes or holds a control byte, and it succeeds only when every
// token of the list is a book name or passes the rules.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "TextFuzzSupport.h"
#include "store/NifDoc.h"

using fuzzsupport::Check;

namespace {

bool IsControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// The token must not be empty, because its first byte is read unchecked; the caller skips empty
// ones. Control bytes are tested first, so no exempt prefix excuses one.
bool PassesRules(std::string_view token, bool checkIds) {
  for (char c : token)
    if (IsControl(c)) return false;
  if (token[0] == 'F' || token.substr(0, 5) == "INET:" || token.find('@') != std::string_view::npos ||
      token.substr(0, 4) == "PCV>" || token.substr(0, 4) == "NTT>" || !checkIds) {
    return true;
  }
  // What is left must be three capitals, five digits and then only blanks: "ABC12345  " passes,
  // "ABC1234" fails on length and "ABC12345X" on its ninth byte.
  if (token.size() < 8) return false;
  for (size_t i = 0; i < 3; ++i)
    if (token[i] < 'A' || token[i] > 'Z') return false;
  for (size_t i = 3; i < 8; ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  for (size_t i = 8; i < token.size(); ++i)
    if (token[i] != ' ') return false;
  return true;
}

}  // namespace

// Input: a switch byte, then book entries "name\tid\n" up to a NUL, then the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // One document serves every input and is never deleted, so the flag and the address book are set
  // anew below; otherwise one input's entries would still be there for the next.
  static CNifDoc* doc = [] {
    auto* d = new CNifDoc;
    d->DeleteContents();
    return d;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  doc->m_bCheckMailDestinations = (data[0] & 1) ? TRUE : FALSE;
  doc->ClearAddressBook();
  const size_t split = input.find('\0');
  // Without a NUL the book is empty and the whole input is the list.
  const std::string_view book = input.substr(0, split == std::string_view::npos ? 0 : split);
  const std::string_view list = split == std::string_view::npos ? input : input.substr(split + 1);
  size_t at = 0;
  while (at < book.size()) {
    size_t end = book.find('\n', at);
    if (end == std::string_view::npos) end = book.size();
    const std::string_view line = book.substr(at, end - at);
    const size_t tab = line.find('\t');
    auto entry = std::make_unique<CIDInfo>();
    // On a line with no tab the whole line becomes the name and no ID is set.
    entry->SetName(line.substr(0, tab));
    if (tab != std::string_view::npos) entry->SetID(line.substr(tab + 1));
    doc->m_addressBook.push_back(std::move(entry));
    at = end + 1;
  }
  std::string out;
  const int result = doc->ResolveDestinations(&out, list);
  Check(result >= 0 && result <= 2);
  Check(out.size() <= CNifDoc::kMaxDestinationBytes);
  for (char c : out) Check(!IsControl(c));
  if (result == 0) {
    const std::string_view copy = list.substr(0, std::min(list.size(), CNifDoc::kMaxDestinationBytes));
    size_t from = 0;
    // For "A,B" the passes start at 0 and 2, then from is 4, past the size of 3, and the loop
    // ends. A trailing comma only adds one empty token.
    while (from <= copy.size()) {
      size_t comma = copy.find(',', from);
      if (comma == std::string_view::npos) comma = copy.size();
      const std::string_view token = copy.substr(from, comma - from);
      from = comma + 1;
      if (token.empty()) continue;
      std::string id;
      // The rules matter only for a token the book does not know. A refused list is not checked
      // for its reason.
      Check(doc->FindAddressBookID(&id, token) || PassesRules(token, doc->m_bCheckMailDestinations != FALSE));
    }
  }
  return 0;
}
