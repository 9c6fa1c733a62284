// Copies one payload file into the destination: checked against the
// manifest's SHA-256, written to a temporary file beside the target and
// renamed over it, so a running program or a crash never sees half a file.
// Problems are asked with Abort, Retry and Ignore.
#pragma once

#include <string>

#include "setup/core/Manifest.h"

namespace qv::setup {

// TRUE when the file was copied or the user chose to go on without it;
// FALSE when the user aborted. installedVersion is the install record's
// version of the copy at the target ("" when the record has none). Folders
// and the file written go to g_installLog.
bool CopyOneFile(const PayloadFile& file, const std::string& source, const std::string& destination,
                 const std::string& installedVersion);

}  // namespace qv::setup
