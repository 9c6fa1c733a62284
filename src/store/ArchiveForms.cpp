/*
 * Raises the generic load error, and skips strings after checking their count against what is
 * left.
 */
#include "store/ArchiveForms.h"

namespace qvstore {

void BadArchive(const char* what) { throw qv::ArchiveError(qv::ArchiveError::Cause::generic, what); }

void SkipStrings(qv::CArchive& ar, uint64_t n) {
  ar.Require(n);
  for (uint64_t i = 0; i < n; ++i) ar.SkipString();
}

}  // namespace qvstore
