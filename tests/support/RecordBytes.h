// A record's bytes in the current layout: two records are the same when
// these are.
#pragma once

#include <string>

#include "platform/Archive.h"
#include "store/Item.h"

namespace qvtest {

inline std::string RecordBytes(CItem& item) {
  std::string out;
  qv::CArchive ar(&out);
  item.Serialize(ar);
  ar.Close();
  return out;
}

}  // namespace qvtest
