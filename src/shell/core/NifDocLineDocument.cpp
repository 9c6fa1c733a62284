/*
 * Adapts the user document to the interface the line works with. Most calls pass straight through
 * to the document, and the clock and timer calls go to the frame. The terminal is the exception:
 * the line writes into the ring held here, while the document stores a flat buffer with a few
 * position fields. LoadTerminal fills the ring from that buffer after a load, and StoreTerminal
 * must run before a save or the archive keeps the older screen.
 */
#include "shell/core/NifDocLineDocument.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "shell/core/LineFrame.h"
#include "store/NifDoc.h"

uint32_t NifDocLineDocument::GetDocumentSerial() const { return doc_.GetDocumentSerial(); }

void NifDocLineDocument::AddEvent(UINT id) { doc_.AddEvent(id); }

void NifDocLineDocument::AddEventFormatted(UINT id, std::string_view argument) { doc_.AddEventFormatted(id, argument); }

void NifDocLineDocument::UpdateAllViews(uint32_t hint, const HintObject& object) { doc_.UpdateAllViews(hint, object); }

int NifDocLineDocument::MessageBox(UINT id, std::string_view argument, UINT type) {
  return qv::Ui().MessageBox(CNifDoc::FormatString(id, argument), type);
}

// Returns a copy taken at the time of the call, so a setting changed in the document later does
// not show in a structure handed out earlier.
LineSettings NifDocLineDocument::GetLineSettings() const {
  LineSettings s;
  s.timeoutMs = doc_.m_nTimeout;
  s.idleTimeMs = doc_.m_nIdleTime;
  s.logMode = doc_.m_nLogMode;
  s.logFolder = doc_.m_strLogPath;
  s.logFileName = doc_.m_strLogFileName;
  s.logPrefix = doc_.m_strLogPrefix;
  s.downloadFolder = doc_.m_strDownPath;
  s.uploadFolder = doc_.m_strUpPath;
  return s;
}

CItemArray* NifDocLineDocument::GetPlaceTree() { return &doc_.GetPlaceTree(); }

std::string NifDocLineDocument::GetDataFolder() const { return doc_.GetUserFolder(); }

void NifDocLineDocument::SaveDocument() {
  // A document without a path has no archive to write, so neither the terminal buffer nor the
  // store is touched.
  if (doc_.GetPathName().empty()) return;
  StoreTerminal();
  doc_.OnSaveDocument(doc_.GetPathName());
}

void NifDocLineDocument::GetLoginData(std::string* userId, std::string* password) const {
  *userId = doc_.m_strUserID;
  *password = doc_.m_strPassword;
}

bool NifDocLineDocument::CheckReservationsForPatrol() {
  // The post check runs only when the mail check has passed.
  return doc_.CheckMailReservations() && doc_.CheckPostReservations();
}

int NifDocLineDocument::GetLongMail() const { return doc_.m_nLongMail.load(); }
bool NifDocLineDocument::GetMinimizeTerminals() const { return doc_.m_bMinimizeTerminals != FALSE; }
bool NifDocLineDocument::GetShowPatrolStatusBar() const { return doc_.m_bShowPatrolStatusBar != FALSE; }
void NifDocLineDocument::SetShowPatrolStatusBar(bool shown) { doc_.m_bShowPatrolStatusBar = shown ? TRUE : FALSE; }

void NifDocLineDocument::StartConnectTime() { frame_.StartConnectTime(); }
void NifDocLineDocument::StopConnectTime() { frame_.StopConnectTime(); }
void NifDocLineDocument::SetTimer(UINT id, UINT milliseconds) { frame_.SetTimer(id, milliseconds); }
void NifDocLineDocument::KillTimer(UINT id) { frame_.KillTimer(id); }

void NifDocLineDocument::LoadTerminal() {
  constexpr size_t kColumns = CTerminalRing::kColumns;
  const std::vector<char>& buffer = doc_.m_terminalBuffer;
  const int stored = static_cast<int>(buffer.size() / kColumns);
  // The stored ring, oldest line first.
  std::vector<char> rows;
  // The current line is an index, so the number of used rows is one more. Both stored values are
  // clamped to the buffer, because a damaged archive could otherwise send the copy outside it.
  const int lines = stored > 0 ? std::clamp(doc_.m_nTermCurrentLine, 0, stored - 1) + 1 : 0;
  rows.resize(static_cast<size_t>(lines) * kColumns);
  const int start = stored > 0 ? std::clamp(doc_.m_nTermRingStart, 0, stored - 1) : 0;
  for (int i = 0; i < lines; ++i) {
    const size_t row = static_cast<size_t>((start + i) % stored);
    std::memcpy(rows.data() + static_cast<size_t>(i) * kColumns, buffer.data() + row * kColumns, kColumns);
  }
  ring_.Restore(doc_.m_nTermMaxLines, lines, rows.data(), doc_.m_nTermCurrentLine, doc_.m_nTermCaretColumn);
}

void NifDocLineDocument::StoreTerminal() {
  constexpr size_t kColumns = CTerminalRing::kColumns;
  const int count = ring_.GetLineCount();
  std::vector<char>& buffer = doc_.m_terminalBuffer;
  // The buffer always has the ring's full line count. Rows after the current line stay zero, and
  // refilling it drops what an earlier store left there.
  buffer.assign(static_cast<size_t>(count) * kColumns, '\0');
  for (int i = 0; i <= ring_.GetCurrentLine(); ++i) {
    std::memcpy(buffer.data() + static_cast<size_t>(i) * kColumns, ring_.GetTerminalLine(i), kColumns);
  }
  doc_.m_nTermMaxLines = count;
  // The rows were just written from the oldest on, so the stored ring starts at row 0 whatever
  // start was loaded before.
  doc_.m_nTermRingStart = 0;
  doc_.m_nTermCurrentLine = ring_.GetCurrentLine();
  doc_.m_nTermCaretColumn = ring_.column;
}

void NifDocLineDocument::SetUploadFolder(const std::string& folder) { doc_.m_strUpPath = folder; }
