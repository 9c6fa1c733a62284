// One record read from arbitrary bytes in either layout. A record that loads
// has terminated texts within their widths and writes a current-layout form
// that loads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Archive.h"
#include "store/Item.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Bytes(CItem& item) {
  std::string out;
  qv::CArchive ar(&out);
  item.Serialize(ar);
  ar.Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CItem item;
  try {
    qv::CArchive ar(bytes);
    item.Serialize(ar);
  } catch (const qv::ArchiveError&) {
    return 0;
  }
  Check(std::memchr(item.m_szId, 0, sizeof item.m_szId) != nullptr);
  Check(std::memchr(item.m_szTitle, 0, sizeof item.m_szTitle) != nullptr);
  Check(std::memchr(item.m_szKey, 0, sizeof item.m_szKey) != nullptr);
  Check(std::memchr(item.m_szName, 0, sizeof item.m_szName) != nullptr);

  const std::string first = Bytes(item);
  CItem back;
  qv::CArchive ar(first);
  back.Serialize(ar);
  Check(ar.BytesLeft() == 0);
  // Stored once more, the record gives the same bytes.
  Check(Bytes(back) == first);
  Check(std::strcmp(back.m_szTitle, item.m_szTitle) == 0 && std::strcmp(back.m_szId, item.m_szId) == 0 &&
        std::strcmp(back.m_szName, item.m_szName) == 0 && back.m_strUserID == item.m_strUserID &&
        back.m_strFilePath == item.m_strFilePath && back.m_nParent == item.m_nParent && back.m_nSize == item.m_nSize &&
        back.m_time == item.m_time && back.m_time2 == item.m_time2);
  return 0;
}
