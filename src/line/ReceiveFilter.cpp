#include "line/ReceiveFilter.h"

#include <cstring>

#include "platform/Cp932.h"
#include "store/TerminalRing.h"
#include "store/ViewHints.h"

namespace {

constexpr int kColumns = CTerminalRing::kColumns;

constexpr bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

void CReceiveFilter::DirtyHint() {
  CTerminalRing& r = ring_;
  if (r.dirtyFrom >= r.column) return;
  const TermHintOp op = r.linesAdded + r.linesScrolled > 1 ? TERM_HINT_LINE_BATCH : TERM_HINT_LINE;
  sink_.OnTermHint(MakeTermHint(op, static_cast<uint32_t>(r.dirtyFrom), static_cast<uint32_t>(r.GetCurrentLine())));
}

// The row is full (or cannot take a pair): the next byte goes to column 0 of a new line.
void CReceiveFilter::Wrap() {
  DirtyHint();
  ring_.NewLine();
  row_ = ring_.CurrentRow();
  ring_.column = 0;
  ring_.dirtyFrom = 0;
}

int CReceiveFilter::Filter(char* out, int outSize, const char* in, int n, ReceiveByteGate* gate) {
  CTerminalRing& r = ring_;
  r.dirtyFrom = r.column;
  r.linesAdded = 0;
  r.linesScrolled = 0;
  row_ = r.CurrentRow();
  int length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);

  auto putSingle = [&](unsigned char b) {
    row_[r.column] = static_cast<char>(b);
    if (length < outSize) out[length++] = static_cast<char>(b);
    if (++r.column == kColumns) Wrap();
  };

  for (int i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    if (gate) {
      const ReceiveByteGate::Outcome g = gate->Filter(b);
      if (g == ReceiveByteGate::swallow) continue;
      if (g == ReceiveByteGate::literalFF) {
        // Into the text only, never into the ring.
        if (length < outSize) out[length++] = static_cast<char>(0xFF);
        continue;
      }
    }

    if (r.pendingLead) {
      const unsigned char lead = r.pendingLead;
      r.pendingLead = 0;
      if (IsTrailByte(b)) {
        if (r.column > kColumns - 2) Wrap();
        row_[r.column] = static_cast<char>(lead);
        row_[r.column + 1] = static_cast<char>(b);
        if (length + 2 <= outSize) {
          out[length++] = static_cast<char>(lead);
          out[length++] = static_cast<char>(b);
        }
        r.column += 2;
        if (r.column == kColumns) Wrap();
        continue;
      }
      // No trail byte can follow: the lead byte is a cell of its own, and b
      // (a control byte among them) is handled by itself.
      putSingle(lead);
    }

    if (qv::IsDBCSLeadByte(b)) {
      r.pendingLead = b;
      continue;
    }
    if (b >= 0x20) {
      // A run of plain ASCII goes into the row in one piece.
      int run = 1;
      const int room = kColumns - r.column;
      while (run < room && i + run < n && bytes[i + run] >= 0x20 && bytes[i + run] < 0x7F && !gate) ++run;
      if (run == 1) {
        putSingle(b);
        continue;
      }
      std::memcpy(row_ + r.column, bytes + i, static_cast<size_t>(run));
      const int copy = outSize - length < run ? outSize - length : run;
      std::memcpy(out + length, bytes + i, static_cast<size_t>(copy));
      length += copy;
      r.column += run;
      i += run - 1;
      if (r.column == kColumns) Wrap();
      continue;
    }
    switch (b) {
      case '\r':
        DirtyHint();
        r.column = 0;
        r.dirtyFrom = 0;
        if (length < outSize) out[length++] = '\r';
        break;
      case '\n': {
        DirtyHint();
        const int column = r.column;
        r.dirtyFrom = column;
        r.NewLine();
        row_ = r.CurrentRow();
        // The column is kept; the cells before it are blanks.
        std::memset(row_, ' ', static_cast<size_t>(column));
        if (length < outSize) out[length++] = '\n';
        break;
      }
      case 7:
        sink_.OnBell();
        break;
      case 8:
        if (r.column > 0) {
          DirtyHint();
          --r.column;
          row_[r.column] = ' ';
          r.dirtyFrom = r.column;
          sink_.OnTermHint(MakeTermHint(TERM_HINT_ERASE_CELL, static_cast<uint32_t>(r.column),
                                        static_cast<uint32_t>(r.GetCurrentLine())));
          if (length < outSize) out[length++] = '\b';
        }
        break;
      case 5:
        if (i == n - 1) {
          sink_.OnEnquiry();
          i = n;  // nothing follows it in this chunk
        }
        break;
      default:
        break;  // every other control byte is dropped
    }
  }

  if (r.linesAdded) sink_.OnTermHint(MakeTermHint(TERM_HINT_LINES_MOVED, 0, static_cast<uint32_t>(r.linesAdded)));
  if (r.linesScrolled) sink_.OnTermHint(MakeTermHint(TERM_HINT_SCROLL, 0, static_cast<uint32_t>(r.linesScrolled)));
  r.linesAdded = 0;
  r.linesScrolled = 0;
  DirtyHint();
  r.repaintPending = true;
  if (length < outSize) out[length] = '\0';
  return length;
}
