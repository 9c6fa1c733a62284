// Each of the six archived records of the definitions, patterns, address book
// and mail rules read alone from arbitrary bytes (the first byte picks the
// reader). A record that loads keeps its fixed texts terminated and writes a
// form that loads back, to its end, into a record that writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Archive.h"
#include "store/Assist.h"
#include "store/IDInfo.h"
#include "store/Reserve.h"
#include "store/ReserveArray.h"
#include "store/RsrvInfo.h"
#include "store/RsrvPat.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Store(qv::CObject& record) {
  std::string out;
  qv::CArchive ar(&out);
  record.Serialize(ar);
  ar.Close();
  return out;
}

void CheckFields(const qv::CObject&) {}
void CheckFields(const CIDInfo& entry) {
  Check(std::memchr(entry.m_szName, 0, sizeof entry.m_szName) != nullptr);
  Check(std::memchr(entry.m_szID, 0, sizeof entry.m_szID) != nullptr);
}

template <typename T>
void RoundTrip(std::string_view bytes) {
  T record;
  try {
    qv::CArchive ar(bytes);
    record.Serialize(ar);
  } catch (const qv::ArchiveError&) {
    return;
  }
  CheckFields(record);
  const std::string first = Store(record);
  T back;
  qv::CArchive ar(first);
  back.Serialize(ar);
  Check(ar.BytesLeft() == 0);
  Check(Store(back) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The classes a record may name.
  CReserve::RuntimeClass();
  CRsrvInfo::RuntimeClass();
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: RoundTrip<CReserve>(bytes); break;
    case 1: RoundTrip<CReserveArray>(bytes); break;
    case 2: RoundTrip<CRsrvInfo>(bytes); break;
    case 3: RoundTrip<CRsrvPat>(bytes); break;
    case 4: RoundTrip<CIDInfo>(bytes); break;
    default: RoundTrip<CAssist>(bytes); break;
  }
  return 0;
}
