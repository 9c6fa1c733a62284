/*
 * Recognises the header, date and prompt lines of rooms, home parties and mail in plain text, and
 * turns the headers into one common Header. The Is functions judge a line by the shape of its
 * columns or by a prompt's wording; the Parse functions then take the fields, with the cutting
 * left to the row and line classes of each area. The column helpers answer false beyond the end of
 * a line, so short lines need no check of their own. The prompt wordings come from the string
 * table and are loaded once.
 */
#include "patrol/areas/LogLines.h"

#include <array>

#include "patrol/areas/BoardLines.h"
#include "patrol/areas/MailLines.h"
#include "patrol/areas/RoomRows.h"
#include "platform/StringTable.h"
#include "store/Dates.h"
#include "store/Item.h"

namespace logtext {
namespace {

// The texts have consecutive string IDs in the order of Fixed: its value 3 is string 68103. A
// change in that order must be made in the string table as well.
constexpr UINT kFirstFixedText = 68100;

bool At(std::string_view line, size_t column, char c) { return column < line.size() && line[column] == c; }
bool Digit(std::string_view line, size_t column) {
  return column < line.size() && line[column] >= '0' && line[column] <= '9';
}
bool DigitOrBlank(std::string_view line, size_t column) { return Digit(line, column) || At(line, column, ' '); }
bool Capital(std::string_view line, size_t column) {
  return column < line.size() && line[column] >= 'A' && line[column] <= 'Z';
}
bool Digits(std::string_view line, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i)
    if (!Digit(line, i)) return false;
  return true;
}
bool Blanks(std::string_view line, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i)
    if (!At(line, i, ' ')) return false;
  return true;
}
// Three capitals and five digits: a user ID.
bool UserIdAt(std::string_view line, size_t column) {
  return Capital(line, column) && Capital(line, column + 1) && Capital(line, column + 2) && Digits(line, column + 3, 5);
}
// "dd/dd/dd dd:dd" at column.
bool DateTimeAt(std::string_view line, size_t column) {
  return Digits(line, column, 2) && At(line, column + 2, '/') && Digits(line, column + 3, 2) &&
         At(line, column + 5, '/') && Digits(line, column + 6, 2) && At(line, column + 8, ' ') &&
         Digits(line, column + 9, 2) && At(line, column + 11, ':') && Digits(line, column + 12, 2);
}
bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// substr throws when the column lies beyond the end, so such a column gives an empty view instead.
std::string_view From(std::string_view line, size_t column) {
  return column < line.size() ? line.substr(column) : std::string_view();
}

// A text cut to a field of size bytes (terminator included), never in a pair.
std::string Cut(std::string_view text, size_t size) { return mailtext::Field(text, 0, size - 1); }

}  // namespace

const std::string& Text(Fixed which) {
  // Loaded on the first call and kept until the program ends, so the references handed out stay
  // valid. The array is sized by Fixed::mailId, which therefore has to remain the last value.
  static const auto texts = [] {
    std::array<std::string, static_cast<size_t>(Fixed::mailId) + 1> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = qv::LoadString(kFirstFixedText + static_cast<UINT>(i));
    return t;
  }();
  return texts[static_cast<size_t>(which)];
}

// Knows two layouts: "001/012   ABC12345  " with the ID at column 10, and "00001/00012 ABC12345  "
// with it at 12. Column 3 is a slash in one and a digit in the other, so a line cannot fit both.
// The ID is never at column 0, which leaves 0 free to mean no header.
int GetRoomHeaderIdColumn(std::string_view line) {
  if (Digits(line, 0, 3) && At(line, 3, '/') && Digits(line, 4, 3) && Blanks(line, 7, 3) && UserIdAt(line, 10) &&
      Blanks(line, 18, 2) && Blanks(line, 36, 2))
    return 10;
  if (Digits(line, 0, 5) && At(line, 5, '/') && Digits(line, 6, 5) && At(line, 11, ' ') && UserIdAt(line, 12) &&
      Blanks(line, 20, 2) && At(line, 38, ' '))
    return 12;
  return 0;
}

bool IsRoomDateLine(std::string_view line) {
  return At(line, 0, '(') && DigitOrBlank(line, 1) && Digit(line, 2) && At(line, 3, ')') && Blanks(line, 4, 3) &&
         DateTimeAt(line, 7);
}

// Meant for a line that IsRoomDateLine accepts, where the number stands in columns 1 and 2: "(12)"
// gives 12, "( 7)" gives 7.
int RoomNumberOf(std::string_view dateLine) { return CRoomRows::Decimal(dateLine, 1, 3); }

bool IsRoomPromptLine(std::string_view line) {
  for (Fixed prompt : {Fixed::ccsN, Fixed::ccsP, Fixed::patioN, Fixed::patioP})
    if (StartsWith(line, Text(prompt))) return true;
  const std::string& lead = Text(Fixed::conferenceMode);
  if (!StartsWith(line, lead)) return false;
  const std::string_view mode = line.substr(lead.size());
  // The four prompts above match as prefixes, but here the rest of the line must be exactly one of
  // the modes, so a message line that merely begins like the prompt is not taken for one.
  return mode == Text(Fixed::normalMode) || mode == Text(Fixed::parentMode) || mode == Text(Fixed::reverseMode);
}

// Checks shape only: a number that ends at column 2, a bracketed date and time, and an ID at
// column 23. Whether the date is a real one is left to ParseHomePartyHeader.
bool IsHomePartyHeaderLine(std::string_view line) {
  return DigitOrBlank(line, 0) && DigitOrBlank(line, 1) && Digit(line, 2) && Blanks(line, 3, 2) && At(line, 5, '[') &&
         DateTimeAt(line, 6) && At(line, 20, ']') && Blanks(line, 21, 2) && UserIdAt(line, 23) && Blanks(line, 31, 6);
}

bool IsHomePartyPromptLine(std::string_view line) { return StartsWith(line, Text(Fixed::hpPrompt)); }

bool IsMailHeaderLine(std::string_view line) {
  // Column 1 must be a digit and its neighbours may be blank, so " 5 ", "12 " and "123" all pass
  // as the number.
  return DigitOrBlank(line, 0) && Digit(line, 1) && DigitOrBlank(line, 2) && UserIdAt(line, 22) && DateTimeAt(line, 40);
}

bool IsMailPromptLine(std::string_view line) {
  return StartsWith(line, Text(Fixed::mailAction)) || StartsWith(line, Text(Fixed::mailAfterRead));
}

// Joins a room message's header line with the date line that follows it. The result is built in a
// local Header and moved out at the end, so *out is untouched when false is returned.
bool ParseRoomHeader(std::string_view header, std::string_view date, Header* out) {
  const int column = GetRoomHeaderIdColumn(header);
  CRoomRows::MessageHead head;
  if (column == 0 || !CRoomRows::ParseMessageHead(header, &head)) return false;
  CRoomRows::MessageInfo info;
  CRoomRows::ParseMessageInfo(date, &info);
  Header h;
  h.number = head.number;
  h.id = Cut(head.id, kIdBytes);
  h.name = Cut(head.handle, kNameBytes);
  h.title = Cut(head.title, kTitleBytes);
  h.time = info.time;
  h.link = info.link;
  // The comment count stands from column 54 on the host's screen; a narrow
  // header's date line may carry it from column 52.
  h.extra = info.comments;
  // The second place is tried only for the narrow layout, with its ID at column 10, and only when
  // the usual one gave 0. The length test makes sure that column 52 exists.
  if (h.extra == 0 && column == 10 && date.size() >= 53) h.extra = CRoomRows::Decimal(date, 52, 54);
  h.kind = KIND_MESSAGE;
  *out = std::move(h);
  return true;
}

bool ParseHomePartyHeader(std::string_view line, std::string_view separators, Header* out) {
  CBoardLines::HomePartyHeader head;
  // The handle is split from the title only when separators are given; an empty text turns the
  // split off.
  CBoardLines::SplitHomePartyHeader(line, !separators.empty(), separators, &head);
  // A line that passed the shape test can still lack a usable number or time; it is refused here.
  if (head.number < 1 || !IsFileTimeSet(head.time)) return false;
  Header h;
  h.number = head.number;
  h.time = head.time;
  h.id = Cut(head.id, kIdBytes);
  h.userId = head.subject;
  h.title = Cut(head.title, kTitleBytes);
  h.name = Cut(head.handle, kNameBytes);
  h.link = head.answered;
  // Together with link as the number answered, this matches what ReadHomeParty stores for a
  // message fetched from the host.
  h.extra = -1;
  h.kind = KIND_MESSAGE;
  *out = std::move(h);
  return true;
}

// A mail header counts only when the next line starts with the subject lead, which is where the
// title comes from. The header line itself is not tested here, so IsMailHeaderLine should have
// accepted it.
bool ParseMailHeader(std::string_view header, std::string_view next, Header* out) {
  const std::string& lead = Text(Fixed::subjectLead);
  if (!StartsWith(next, lead)) return false;
  const mailtext::Header h = mailtext::SplitHeader(header);
  Header m;
  m.title = Cut(mailtext::TrimBlanks(From(next, lead.size()), false), kTitleBytes);
  m.internet = h.internet;
  // Internet mail gets this fixed name for the time being; ParseInternetFromLine can put the real
  // sender in its place.
  m.name = h.internet ? std::string("INET GATE") : Cut(h.name, kNameBytes);
  m.userId = Cut(h.id, kSenderBytes);
  m.time = ParseDateText(h.dateTime, 0);
  m.number = 0;
  m.kind = KIND_RECEIVED_MAIL;
  *out = std::move(m);
  return true;
}

// Replaces only the sender's name and address and leaves the rest of the Header as ParseMailHeader
// filled it. The name is cut to its field, but the address is kept at full length.
void ParseInternetFromLine(std::string_view line, Header* out) {
  mailtext::FromLine from = mailtext::SplitFromLine(line);
  out->name = Cut(mailtext::TrimBlanks(from.name, true), kNameBytes);
  out->userId = mailtext::TrimBlanks(from.address, true);
}

}  // namespace logtext
