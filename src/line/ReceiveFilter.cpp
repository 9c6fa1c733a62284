#include "line/ReceiveFilter.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Cp932.h"
#include "store/TerminalRing.h"
#include "store/ViewHints.h"

namespace {

constexpr int kColumns = CTerminalRing::kColumns;

// What a byte is to the filter.
enum ByteClass : uint8_t { kCell = 0, kLead = 1, kControl = 2 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    t[b] = b < 0x20 ? kControl : qv::IsDBCSLeadByte(static_cast<unsigned char>(b)) ? kLead : kCell;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

constexpr std::array<bool, 256> MakeTrails() {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
  return t;
}
constexpr std::array<bool, 256> kTrails = MakeTrails();

// The first byte below 0x20 from p on, or end: eight bytes at a time (the
// lowest flagged byte of a word is always a true one).
const unsigned char* FirstControl(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A byte is below 0x20 when the smaller of it and 0x1F is itself.
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t t = (w - 0x20 * kOnes) & ~w & (0x80 * kOnes);
    if (t) return p + (__builtin_ctzll(t) >> 3);
    p += 8;
  }
  while (p < end && *p >= 0x20) ++p;
  return p;
}

// Copies a short run (a row at most) without a library call; never writes
// past dst + n.
inline void CopyRun(char* dst, const unsigned char* src, size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 < n; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    }
    // The last 16 bytes, overlapping what went before.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16)));
    return;
  }
#endif
  std::memcpy(dst, src, n);
}

// Whether the byte at pos starts a pair, given that start begins a
// character: it does when it is a lead byte behind an even number of bytes
// that could each have been one.
bool StartsPair(const unsigned char* start, const unsigned char* pos) {
  if (kClasses[*pos] != kLead) return false;
  const unsigned char* q = pos;
  while (q > start && kClasses[q[-1]] == kLead) --q;
  return ((pos - q) & 1) == 0;
}

}  // namespace

inline void CReceiveFilter::DirtyHint(int column) {
  CTerminalRing& r = ring_;
  if (r.dirtyFrom >= column) return;
  const TermHintOp op = r.linesAdded + r.linesScrolled > 1 ? TERM_HINT_LINE_BATCH : TERM_HINT_LINE;
  sink_.OnTermHint(MakeTermHint(op, static_cast<uint32_t>(r.dirtyFrom), static_cast<uint32_t>(r.GetCurrentLine())));
}

// The row is full (or cannot take a pair): the next byte goes to column 0 of
// a new line. Returns the new row.
char* CReceiveFilter::Wrap(int column) {
  DirtyHint(column);
  char* row = ring_.NewLine();
  ring_.dirtyFrom = 0;
  return row;
}

int CReceiveFilter::Filter(char* out, int outSize, const char* in, int n, ReceiveByteGate* gate) {
  // The output never holds more than the input and a pending lead byte, so
  // with that much room no byte needs its own check.
  if (gate) return outSize > n ? Run<true, false>(out, outSize, in, n, gate) : Run<true, true>(out, outSize, in, n, gate);
  if (outSize > n) return Run<false, false>(out, outSize, in, n, nullptr);
  return Run<false, true>(out, outSize, in, n, nullptr);
}

template <bool kGate, bool kCheckRoom>
int CReceiveFilter::Run(char* out, int outSize, const char* in, int n, ReceiveByteGate* gate) {
  CTerminalRing& r = ring_;
  r.dirtyFrom = r.column;
  r.linesAdded = 0;
  r.linesScrolled = 0;
  // Kept in locals: the byte stores below could alias the ring's fields.
  char* row = r.CurrentRow();
  int col = r.column;
  int length = 0;
  unsigned char pending = r.pendingLead;
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const auto* const end = p + n;

  auto emit = [&](unsigned char b) {
    if (!kCheckRoom || length < outSize) out[length++] = static_cast<char>(b);
  };
  auto cell = [&](unsigned char b) {
    row[col] = static_cast<char>(b);
    emit(b);
    if (++col == kColumns) {
      row = Wrap(col);
      col = 0;
    }
  };
  auto pair = [&](unsigned char lead, unsigned char trail) {
    if (col > kColumns - 2) {
      row = Wrap(col);
      col = 0;
    }
    row[col] = static_cast<char>(lead);
    row[col + 1] = static_cast<char>(trail);
    if (!kCheckRoom || length + 2 <= outSize) {
      out[length] = static_cast<char>(lead);
      out[length + 1] = static_cast<char>(trail);
      length += 2;
    }
    col += 2;
    if (col == kColumns) {
      row = Wrap(col);
      col = 0;
    }
  };

  while (p != end) {
    if constexpr (!kCheckRoom) {
      // The bulk of host text: without a control byte the row and the output
      // take the bytes as they are, a row at a time. Only the byte that lands
      // in the last column needs a look: a pair starting there moves to the
      // next line whole, and a lead byte at the end of the chunk waits for
      // its trail byte.
      // Behind a gate only while it is idle, and only up to the next 0xFF,
      // which may start a command.
      if (!pending && (!kGate || gate->Idle())) {
        const unsigned char* q = FirstControl(p, end);
        if constexpr (kGate) {
          const void* iac = std::memchr(p, 0xFF, static_cast<size_t>(q - p));
          if (iac) q = static_cast<const unsigned char*>(iac);
        }
        while (p < q) {
          const size_t room = static_cast<size_t>(kColumns - col);
          const size_t avail = static_cast<size_t>(q - p);
          size_t take = avail < room ? avail : room;
          bool pairMoves = false;
          const unsigned char* last = p + take - 1;
          if (StartsPair(p, last)) {
            const bool trailHere = last + 1 < q && kTrails[last[1]];
            if (trailHere) {
              // Only the byte in the last column can be cut from its trail.
              if (take == room) {
                --take;
                pairMoves = true;
              }
            } else if (last + 1 == end || (kGate && last + 1 == q && q != end && *q == 0xFF)) {
              // Waits for its trail byte: in the next chunk, or behind a
              // command that the gate takes out.
              --take;
              pending = *last;
            }
          }
          CopyRun(row + col, p, take);
          CopyRun(out + length, p, take);
          length += static_cast<int>(take);
          col += static_cast<int>(take);
          p += take;
          if (pending) ++p;  // the lead byte is kept pending
          if (col == kColumns || pairMoves) {
            row = Wrap(col);
            col = 0;
          }
          if (pending) break;
        }
        if (p == end) break;
      }
    }
    unsigned char b = *p++;
    if constexpr (kGate) {
      const ReceiveByteGate::Outcome g = gate->Filter(b);
      if (g == ReceiveByteGate::swallow) continue;
      if (g == ReceiveByteGate::literalFF) {
        // Into the text only, never into the ring.
        emit(0xFF);
        continue;
      }
    }
    if (pending) {
      const unsigned char lead = pending;
      pending = 0;
      if (kTrails[b]) {
        pair(lead, b);
        continue;
      }
      // No trail byte can follow: the lead byte is a cell of its own, and b
      // (a control byte among them) is handled by itself.
      cell(lead);
    }
    const uint8_t k = kClasses[b];
    if (k == kCell) {
      cell(b);
      continue;
    }
    if (k == kLead) {
      if constexpr (!kGate) {
        // The common case: the trail byte is the next one in this chunk.
        if (p != end && kTrails[*p]) {
          pair(b, *p++);
          continue;
        }
      }
      pending = b;
      continue;
    }
    // CR and LF first: every line has them.
    if (b == '\r') {
      DirtyHint(col);
      col = 0;
      r.dirtyFrom = 0;
      emit('\r');
      continue;
    }
    if (b == '\n') {
      DirtyHint(col);
      r.dirtyFrom = col;
      row = r.NewLine();
      // The column is kept; the cells before it are blanks.
      if (col) std::memset(row, ' ', static_cast<size_t>(col));
      emit('\n');
      continue;
    }
    switch (b) {
      case 7:
        sink_.OnBell();
        break;
      case 8:
        if (col > 0) {
          DirtyHint(col);
          --col;
          row[col] = ' ';
          r.dirtyFrom = col;
          sink_.OnTermHint(MakeTermHint(TERM_HINT_ERASE_CELL, static_cast<uint32_t>(col),
                                        static_cast<uint32_t>(r.GetCurrentLine())));
          emit('\b');
        }
        break;
      case 5:
        if (p == end) {
          r.column = col;
          r.pendingLead = pending;
          sink_.OnEnquiry();
        }
        break;
      default:
        break;  // every other control byte is dropped
    }
  }

  r.column = col;
  r.pendingLead = pending;
  if (r.linesAdded) sink_.OnTermHint(MakeTermHint(TERM_HINT_LINES_MOVED, 0, static_cast<uint32_t>(r.linesAdded)));
  if (r.linesScrolled) sink_.OnTermHint(MakeTermHint(TERM_HINT_SCROLL, 0, static_cast<uint32_t>(r.linesScrolled)));
  r.linesAdded = 0;
  r.linesScrolled = 0;
  DirtyHint(col);
  r.repaintPending = true;
  if (length < outSize) out[length] = '\0';
  return length;
}
