// The steps around the copy: the menu entry, the desktop copy and the icons;
// the check that Quorvel can start from the destination; the settings value
// and the install record; the listing of a dry run; and the removal of what a
// record lists.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/core/InstallLog.h"
#include "setup/core/Manifest.h"

namespace qv::setup {

struct IconFiles {
  std::string png48;  // 48 x 48 PNG bytes
  std::string svg;    // scalable
};

std::string MenuEntryPath();
std::string DesktopCopyPath();  // empty without a desktop folder
std::string IconPngPath();
std::string IconSvgPath();

// Writes the icons, the menu entry and (with a desktop folder) its
// executable copy for the program in dest. A failure shows 508 and the
// install goes on; the answer is FALSE then.
bool MakeShortcuts(const std::string& dest, const IconFiles& icons);

// The names of required files that do not stand in dest as regular files.
std::vector<std::string> MissingRequiredFiles(const std::vector<PayloadFile>& manifest, const std::string& dest);

struct InstallRecord {
  std::string destination, applications, desktop, icons;
  InstallLog log;
  std::vector<std::string> badLines;  // lines that did not parse
};

std::string FormatInstallRecord(const std::string& dest, const InstallLog& log);
// Empty when the text is no install record at all.
std::optional<InstallRecord> ParseInstallRecord(const std::string& text);
std::optional<InstallRecord> LoadInstallRecord();
// The recorded version of the file at path ("" when not recorded).
std::string RecordedVersion(const std::optional<InstallRecord>& record, const std::string& path);

// Writes ModulePath and the install record of g_installLog (the previous
// record's lines for files kept in place carried over). FALSE, after telling
// the user, when either could not be written.
bool WriteModulePathAndRecord(const std::string& dest, const std::optional<InstallRecord>& previous);

// Everything a run into dest writes, one line each, changing nothing.
std::string DryRunListing(const std::vector<PayloadFile>& manifest, const std::string& source, const std::string& dest,
                          const IconFiles& icons);

// Removes what the install record lists; says on out what it removed, kept
// and skipped. The exit status: 0 done, 1 refused or no record.
int Uninstall(std::ostream& out);

}  // namespace qv::setup
