// A B Plus session against a dialogue table, with a download folder, a
// registered upload file and the reports the session made.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bplus/BPlusTransfer.h"
#include "bplus/HostFrames.h"
#include "bplus/RecordingSink.h"
#include "bplus/ScriptedLine.h"
#include "support/TempDir.h"

namespace qvtest {

class BPlusSessionTest : public ::testing::Test {
 protected:
  BPlusSessionTest();

  // Runs a whole session; the dialogue must match.
  BPlusOutcome Run(std::vector<LineStep> script, bool telnet = false);

  std::string Down(const std::string& name) const { return down + "/" + name; }
  std::string Read(const std::string& path) const { return ReadFileBytes(path); }
  bool HasStatus(const std::string& text) const;

  TempDir dir;
  std::string down;  // the download folder
  BPlusSettings settings;
  RecordingSink sink;
  std::unique_ptr<ScriptedLine> line;
};

// The host's "+" with another receive window (standard otherwise).
std::string PlusWithWindow(int windowReceive);
// What the host sends for a download after the opening, the request at digit
// first: "TD", "TI" when info is set, "N" packets of chunk bytes and "TC",
// each acknowledged by this side.
std::vector<LineStep> HostDownload(const std::string& name, const std::string& data, int first = 3, bool info = true,
                                   size_t chunk = 1024);
// The same without the request: "TI" when info is set, the "N" packets and "TC".
std::vector<LineStep> HostFileBody(const std::string& data, int first, bool info = true, size_t chunk = 1024);
// An upload of data after the opening: the host's "TU" at digit first, this
// side's "N" packets and "TC" with up to window + 1 outstanding, each
// acknowledged by the host when this side has to wait for it.
std::vector<LineStep> HostUpload(const std::string& name, const std::string& data, int window, int first = 3,
                                 size_t chunk = 1024);
// This side's failure packet.
std::string OurFailure(char seq, char code, const std::string& text);
std::string FileInfo(uint64_t size);

}  // namespace qvtest
