// Filing a captured communication log into the user's store as if a patrol
// had fetched it: conference and patio messages into their rooms, home-party
// messages into the home party, received mail into the received-mail place.
// Importing all also finds the forums, patios, home parties and rooms the log
// shows and creates those that are missing. Runs on the UI thread while no
// patrol runs; the log is read once, front to back, one message at a time.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "patrol/areas/LogLines.h"
#include "platform/File.h"

class CItem;
class CItemArray;
class CNifDoc;

// One line at a time from a log: CR dropped, NUL read as a blank, a line of
// any length given whole (bytes past kMaxLine are dropped), a last line
// without a line end given like any other. One line can be put back.
class CLogLineReader {
 public:
  static constexpr size_t kMaxLine = 1 << 20;
  explicit CLogLineReader(qv::File& file) : file_(file) {}
  // False at the end of the log. Throws qv::FileError when it cannot be read.
  bool Next(std::string* line);
  void PutBack(std::string line);
  // The number of the line Next gave last (from 1).
  long LineNumber() const { return number_; }

 private:
  bool Fill();
  qv::File& file_;
  std::vector<char> block_ = std::vector<char>(64 * 1024);
  size_t at_ = 0, end_ = 0;
  bool eof_ = false;
  bool hasBack_ = false;
  std::string back_;
  long number_ = 0;
};

class CLogImport {
 public:
  explicit CLogImport(CNifDoc& doc);
  ~CLogImport();
  CLogImport(const CLogImport&) = delete;
  CLogImport& operator=(const CLogImport&) = delete;

  // Into one place: a conference (6), patio conference (8), home party (0)
  // or the received-mail place (9); other kinds are left alone before
  // anything is recorded.
  void ImportLogIntoPlace(const std::string& path, int place);
  // 1 done, 0 the log cannot be opened.
  int ImportLog(const std::string& path);

  // A message cut off at this many lines.
  static constexpr int kMaxMessageLines = 3099;

 private:
  enum Mode { kNone = -1, kHomeParty = 0, kConference = 6, kPatio = 8, kMail = 9 };
  struct Target;
  struct Message {
    bool active = false;
    logtext::Header head;
    std::vector<std::string> lines;
    bool uuOpen = false;
    bool uuDone = false;
    bool mime = false;
    long firstLine = 0;
  };

  bool OpenTarget(int treeIndex, bool single);
  void CloseTarget();
  void StoreMessage();
  void StartMessage(const logtext::Header& head, long lineNumber);
  // The collecting steps after a place's own tests: the line (and after it
  // the second header line) joins the message being collected.
  void Collect(const std::string& line, const std::string* second);
  bool IsMailDuplicate(const logtext::Header& head);
  void NoteMail(const logtext::Header& head);
  void LoadKnownMail();
  int FindOrCreatePlace(Mode mode, int parent, const std::string& id, const std::string& title, long lineNumber);
  int FolderOrRoot(int index) const;
  bool OpenLog(const std::string& path, qv::File* file);
  void SortImportedMail();

  CNifDoc& doc_;
  std::unique_ptr<Target> target_;
  Message message_;
  std::string separators_;
  // Received mail already in the store: (sender, time) to titles.
  bool knownMailLoaded_ = false;
  std::map<std::pair<std::string, uint64_t>, std::vector<std::string>> knownMail_;
  std::set<int> failedPlaces_;
};

// The import commands' core halves. Both are enabled with a document while
// no patrol runs; each asks for the log with a file dialog whose first
// folder and filter are the document's last ones, remembers both on OK and
// imports. False when the dialog was cancelled.
bool CanImportLog(const CNifDoc* doc);
bool ImportAllLogs(CNifDoc& doc);
bool ImportLogHere(CNifDoc& doc, int place);
