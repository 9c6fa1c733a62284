/*
 * Converts the state to and from its two stored forms through one table of member pointers, so the
 * order of values is written down once. The defaults are built from the full record by leaving out
 * the last selection. m_nDisplayPage is not in the table, so neither form carries it.
 */
#include "shell/core/BrowserState.h"

namespace {

// L1-L22 in order; L12 (index 11) is reserved and has no member.
template <typename State>
std::array<decltype(&std::declval<State&>().m_nLayout), CBrowserState::kRecordValues> Fields(State& s) {
  // The position here is the stored position: moving a line would change the meaning of records
  // already saved. For a const state the pointers are to const int, so one table serves reading
  // and writing.
  return {&s.m_nLayout,
          &s.m_nFirstSize,
          &s.m_nSecondSize,
          &s.m_nLastPlace,
          &s.m_nLastEntry,
          &s.m_nActivePane,
          &s.m_nPlaceOrder,
          &s.m_bPlaceNumbersFirst,
          &s.m_bPlaceMailFirst,
          &s.m_nSubjectSortKey,
          &s.m_bSubjectShowHandle,
          nullptr,
          &s.m_bSubjectAlwaysDelete,
          &s.m_bSubjectReverse,
          &s.m_bSubjectShowNumber,
          &s.m_bSubjectShowDate,
          &s.m_bPlaceShowNumber,
          &s.m_bSubjectCommentTree,
          &s.m_bPlaceShowId,
          &s.m_bZoomed,
          &s.m_bSubjectShowSize,
          &s.m_bSubjectShowRefCount};
}

constexpr size_t kLastPlace = 3;
constexpr size_t kLastEntry = 4;

void Sanitize(CBrowserState& s) {
  if (s.m_nLayout < 0 || s.m_nLayout > 3) s.m_nLayout = 0;
  if (s.m_nFirstSize < -1) s.m_nFirstSize = -1;
  if (s.m_nSecondSize < -1) s.m_nSecondSize = -1;
  if (s.m_nLastPlace < -1) s.m_nLastPlace = -1;
}

}  // namespace

std::vector<DWORD> CBrowserState::ToRecord() const {
  std::vector<DWORD> out(kRecordValues, 0);
  const auto fields = Fields(*this);
  for (size_t i = 0; i < kRecordValues; ++i)
    if (fields[i]) out[i] = static_cast<DWORD>(*fields[i]);
  // Negative values survive the round trip: -1 is stored as 0xFFFFFFFF and FromRecord casts it
  // back to -1.
  return out;
}

void CBrowserState::FromRecord(const std::vector<DWORD>& values) {
  if (values.size() < kRecordValues) return;
  const auto fields = Fields(*this);
  for (size_t i = 0; i < kRecordValues; ++i)
    if (fields[i]) *fields[i] = static_cast<int>(values[i]);
  Sanitize(*this);
}

std::array<DWORD, CBrowserState::kDefaultValues> CBrowserState::ToDefaults() const {
  const std::vector<DWORD> record = ToRecord();
  // 22 values less the two skipped ones fill the 20 slots exactly.
  std::array<DWORD, kDefaultValues> out{};
  size_t n = 0;
  for (size_t i = 0; i < kRecordValues; ++i)
    if (i != kLastPlace && i != kLastEntry) out[n++] = record[i];
  return out;
}

void CBrowserState::FromDefaults(const std::array<DWORD, kDefaultValues>& values) {
  // Starts from the current values, so the last place and entry, which the defaults lack, are
  // kept.
  std::vector<DWORD> record = ToRecord();
  size_t n = 0;
  for (size_t i = 0; i < kRecordValues; ++i)
    if (i != kLastPlace && i != kLastEntry) record[i] = values[n++];
  FromRecord(record);
}
