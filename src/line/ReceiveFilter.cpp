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

// Bytes that end a run of plain cells: the control bytes, and behind a gate
// 0xFF, which may start a command.
template <bool kGate>
constexpr std::array<bool, 256> MakeRunEnds() {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = b < 0x20 || (kGate && b == 0xFF);
  return t;
}
template <bool kGate>
constexpr std::array<bool, 256> kRunEnds = MakeRunEnds<kGate>();

// How many bytes from p on (at most limit) come before the first byte that
// ends a run: sixteen at a time, the last few by eight (the lowest flagged
// byte of a word is always a true one) and one by one.
#if defined(__SSE2__)
// One bit for each of the sixteen bytes that ends a run.
template <bool kGate>
inline unsigned RunEndBits(__m128i v) {
  // A byte is below 0x20 when the smaller of it and 0x1F is itself.
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  if constexpr (kGate) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

template <bool kGate>
inline size_t PlainRun(const unsigned char* p, size_t limit) {
  size_t i = 0;
#if defined(__SSE2__)
  if (limit >= 16) {
    auto flags = [&](size_t at) {
      return RunEndBits<kGate>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
    };
    for (; i + 16 <= limit; i += 16) {
      if (const unsigned mask = flags(i)) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    if (i == limit) return i;
    // The rest as the last sixteen bytes; those before i are plain already.
    const unsigned mask = flags(limit - 16);
    return mask ? limit - 16 + static_cast<size_t>(__builtin_ctz(mask)) : limit;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  for (; i + 8 <= limit; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    uint64_t t = (w - 0x20 * kOnes) & ~w & (0x80 * kOnes);
    if constexpr (kGate) t |= (~w - kOnes) & w & (0x80 * kOnes);
    if (t) return i + static_cast<size_t>(__builtin_ctzll(t) >> 3);
  }
  while (i < limit && !kRunEnds<kGate>[p[i]]) ++i;
  return i;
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
  // Two overlapping pieces of the largest size that fits.
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n > 0) {
    dst[0] = static_cast<char>(src[0]);
    dst[n / 2] = static_cast<char>(src[n / 2]);
    dst[n - 1] = static_cast<char>(src[n - 1]);
  }
}

// Whether the byte at pos starts a pair, given that start begins a
// character: it does when it is a lead byte behind an even number of bytes
// that could each have been one.
inline bool StartsPair(const unsigned char* start, const unsigned char* pos) {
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
  if (gate)
    return outSize > n ? Run<true, false>(out, outSize, in, n, gate) : Run<true, true>(out, outSize, in, n, gate);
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
  // Outside any command the gate passes every byte but 0xFF as it is, so it
  // is asked only about 0xFF then. Its state changes only by what it is
  // asked, so whether it is idle is looked at again after each question.
  bool idle = !kGate || gate->Idle();

  // The current row holds only NUL bytes from the column on (a new row).
  bool clearRow = false;
  auto wrap = [&] {
    row = Wrap(col);
    col = 0;
    clearRow = true;
  };
  auto emit = [&](unsigned char b) {
    if (!kCheckRoom || length < outSize) out[length++] = static_cast<char>(b);
  };
  auto cell = [&](unsigned char b) {
    row[col] = static_cast<char>(b);
    emit(b);
    if (++col == kColumns) wrap();
  };
  auto pair = [&](unsigned char lead, unsigned char trail) {
    if (col > kColumns - 2) wrap();
    row[col] = static_cast<char>(lead);
    row[col + 1] = static_cast<char>(trail);
    if (!kCheckRoom || length + 2 <= outSize) {
      out[length] = static_cast<char>(lead);
      out[length + 1] = static_cast<char>(trail);
      length += 2;
    }
    col += 2;
    if (col == kColumns) wrap();
  };
  auto carriageReturn = [&] {
    DirtyHint(col);
    col = 0;
    clearRow = false;
    r.dirtyFrom = 0;
    emit('\r');
  };
  auto lineFeed = [&] {
    DirtyHint(col);
    r.dirtyFrom = col;
    row = r.NewLine();
    clearRow = true;
    // The column is kept; the cells before it are blanks.
    if (col) std::memset(row, ' ', static_cast<size_t>(col));
    emit('\n');
  };

  while (p != end) {
    if constexpr (!kCheckRoom) {
      // The bulk of host text: runs of plain cells and pairs between control
      // bytes go into the row and the output as they are, a row at a time,
      // and the CR and LF that end each line are taken on the way. Only the
      // byte that lands in the last column needs a look: a pair starting
      // there moves to the next line whole, and a lead byte at the end of the
      // chunk (or in front of a command) waits for its trail byte.
      if (!pending && idle) {
        for (;;) {
          const unsigned char b = *p;
          if (kRunEnds<kGate>[b]) {
            if (b == '\r') {
              ++p;
              carriageReturn();
            } else if (b == '\n') {
              ++p;
              lineFeed();
            } else {
              break;  // taken by itself below
            }
            if (p == end) break;
            continue;
          }
          const size_t room = static_cast<size_t>(kColumns - col);
          const size_t avail = static_cast<size_t>(end - p);
          size_t plain;
          [[maybe_unused]] bool wholeRow = false;
#if defined(__SSE2__)
          // A line that starts a clear row (the usual case after CR LF) with
          // a row's worth of input at hand: the run's end is found and the
          // row written without a loop (the cells behind the run get the
          // NUL bytes they hold), and the output takes all 80 bytes, of
          // which only the run counts.
          __m128i v0, v1, v2, v3, v4;
          if (col == 0 && clearRow && avail >= static_cast<size_t>(kColumns)) {
            const auto* q = reinterpret_cast<const __m128i*>(p);
            v0 = _mm_loadu_si128(q);
            v1 = _mm_loadu_si128(q + 1);
            v2 = _mm_loadu_si128(q + 2);
            v3 = _mm_loadu_si128(q + 3);
            v4 = _mm_loadu_si128(q + 4);
            const uint64_t low =
                static_cast<uint64_t>(RunEndBits<kGate>(v0)) | static_cast<uint64_t>(RunEndBits<kGate>(v1)) << 16 |
                static_cast<uint64_t>(RunEndBits<kGate>(v2)) << 32 | static_cast<uint64_t>(RunEndBits<kGate>(v3)) << 48;
            const unsigned high = RunEndBits<kGate>(v4) | 1u << 16;  // the row ends at 80
            // The first flagged byte, chosen without a branch (line lengths
            // vary too much for one to be guessed right).
            const size_t inLow = static_cast<size_t>(__builtin_ctzll(low | 1ull << 63));
            const size_t inHigh = 64 + static_cast<size_t>(__builtin_ctz(high));
            plain = inLow + (-static_cast<size_t>(low == 0) & (inHigh - inLow));
            wholeRow = true;
          } else
#endif
          {
            plain = PlainRun<kGate>(p, avail < room ? avail : room);
          }
          size_t take = plain;
          bool pairMoves = false;
          const unsigned char* last = p + plain - 1;
          // Only a lead byte in the last column, at the end of the chunk or
          // in front of a command can be cut from its trail byte: in front
          // of a control byte it is a cell of its own.
          if ((plain == room || last + 1 == end || (kGate && last[1] == 0xFF)) && StartsPair(p, last)) {
            if (last + 1 == end || (kGate && last[1] == 0xFF)) {
              // Waits for its trail byte: in the next chunk, or behind a
              // command that the gate takes out.
              --take;
              pending = *last;
            } else if (kTrails[last[1]]) {
              // Its trail byte follows, so the row is full: only the byte
              // in the last column can be cut from its trail.
              --take;
              pairMoves = true;
            }
          }
#if defined(__SSE2__)
          if (wholeRow) {
            const __m128i count = _mm_set1_epi8(static_cast<char>(take));
            auto cells = [&](__m128i data, int from) {
              const __m128i columns = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                                   _mm_set1_epi8(static_cast<char>(from)));
              return _mm_and_si128(data, _mm_cmpgt_epi8(count, columns));
            };
            auto* rowBlocks = reinterpret_cast<__m128i*>(row);
            auto* outBlocks = reinterpret_cast<__m128i*>(out + length);
            _mm_storeu_si128(rowBlocks, cells(v0, 0));
            _mm_storeu_si128(rowBlocks + 1, cells(v1, 16));
            _mm_storeu_si128(rowBlocks + 2, cells(v2, 32));
            _mm_storeu_si128(rowBlocks + 3, cells(v3, 48));
            _mm_storeu_si128(rowBlocks + 4, cells(v4, 64));
            _mm_storeu_si128(outBlocks, v0);
            _mm_storeu_si128(outBlocks + 1, v1);
            _mm_storeu_si128(outBlocks + 2, v2);
            _mm_storeu_si128(outBlocks + 3, v3);
            _mm_storeu_si128(outBlocks + 4, v4);
          } else
#endif
          {
            CopyRun(row + col, p, take);
            CopyRun(out + length, p, take);
          }
          length += static_cast<int>(take);
          col += static_cast<int>(take);
          p += take;
          if (pending) {
            ++p;  // the lead byte is kept pending
            break;
          }
          if (col == kColumns || pairMoves) wrap();
          if (p == end) break;
        }
        if (p == end) break;
      }
    }
    unsigned char b = *p++;
    if constexpr (kGate) {
      if (!idle || b == 0xFF) {
        const ReceiveByteGate::Outcome g = gate->Filter(b);
        idle = gate->Idle();
        if (g == ReceiveByteGate::swallow) continue;
        if (g == ReceiveByteGate::literalFF) {
          // Into the text only, never into the ring.
          emit(0xFF);
          continue;
        }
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
      // The common case: the trail byte is the next one in this chunk (a
      // trail byte is never 0xFF, so an idle gate would pass it).
      if (idle && p != end && kTrails[*p]) {
        pair(b, *p++);
        continue;
      }
      pending = b;
      continue;
    }
    // CR and LF first: every line has them.
    if (b == '\r') {
      carriageReturn();
      continue;
    }
    if (b == '\n') {
      lineFeed();
      continue;
    }
    switch (b) {
      case 7: sink_.OnBell(); break;
      case 8:
        if (col > 0) {
          DirtyHint(col);
          --col;
          row[col] = ' ';
          clearRow = false;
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
      default: break;  // every other control byte is dropped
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
