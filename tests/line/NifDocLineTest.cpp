// The user document as the line's document: its settings, event log, place
// tree and folder reach the line, and the terminal ring moves to and from
// the document's stored buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "line/LineStrings.h"
#include "line/NifLine.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "platform/HeadlessUiChannel.h"
#include "platform/StringTable.h"
#include "shell/core/LineFrame.h"
#include "shell/core/NifDocLineDocument.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace {

// Writes each call down as text, in order, so one comparison checks both the call and its
// arguments: SetTimer(2, 500) becomes "set 2 500".
class RecordingFrame : public LineFrame {
 public:
  void StartConnectTime() override { calls.push_back("start"); }
  void StopConnectTime() override { calls.push_back("stop"); }
  void SetTimer(UINT id, UINT ms) override { calls.push_back("set " + std::to_string(id) + " " + std::to_string(ms)); }
  void KillTimer(UINT id) override { calls.push_back("kill " + std::to_string(id)); }
  std::vector<std::string> calls;
};

// The member order matters: the folder is built from the temporary directory's path, and the line
// document takes references to the document and the frame. Destruction runs the other way, so the
// line document goes first and the directory last.
struct DocLine {
  DocLine() : folder(dir.path() + "/ABC12345/") {
    qv::File::CreateFolder(folder);
    doc.SetUserFolder(folder);
    doc.DeleteContents();
  }
  qvtest::TempDir dir;
  std::string folder;
  qvtest::RecordingUi ui;
  CNifDoc doc;
  RecordingFrame frame;
  NifDocLineDocument lineDoc{doc, frame};
};

TEST(NifDocLine, TheLineReadsTheDocumentsSettingsFolderAndPlaceTree) {
  DocLine d;
  d.doc.m_nTimeout = 30000;
  d.doc.m_nLogMode = 2;
  const LineSettings s = d.lineDoc.GetLineSettings();
  EXPECT_EQ(s.timeoutMs, 30000);
  // The test sets only the time-out and the log mode; this value, the log file name and the prefix
  // come from the document's own defaults.
  EXPECT_EQ(s.idleTimeMs, 800);
  EXPECT_EQ(s.logMode, 2);
  EXPECT_EQ(s.logFolder, d.doc.m_strLogPath);
  EXPECT_EQ(s.logFileName, "NIFTY.LOG");
  EXPECT_EQ(s.logPrefix, "NI");
  // Compares addresses: the line has to work on the document's own tree, not on a copy.
  EXPECT_EQ(d.lineDoc.GetPlaceTree(), &d.doc.GetPlaceTree());
  EXPECT_EQ(d.lineDoc.GetDataFolder(), d.doc.GetUserFolder());
  EXPECT_EQ(d.lineDoc.GetDocumentSerial(), d.doc.GetDocumentSerial());
}

TEST(NifDocLine, TheLinesEventsGoToTheDocumentsLogAndItsSessionStateAnswersTheDocument) {
  DocLine d;
  qv::HeadlessUiChannel channel;
  CNifLine line(d.lineDoc, channel);
  d.doc.SetSessionState(&line);
  char out[16];
  // The BEL character is what raises the event; the log must then hold its text and nothing else.
  line.FilterReceived(out, 15, "\a", 1);
  // An ASSERT, because the next line dereferences the first event and must not run without one.
  ASSERT_EQ(d.doc.GetEventCount(), 1);
  EXPECT_EQ(d.doc.GetEvent(0)->m_strText, qv::LoadString(IDS_BELL));
  EXPECT_FALSE(line.IsConnected());
  line.OnConnectionState(true);  // no AT-dial phase: the line was never opened
  // The cast asks through the interface the document was given by SetSessionState, so the answer
  // is checked as the document would get it.
  EXPECT_TRUE(static_cast<const SessionState&>(line).IsConnected());
  EXPECT_EQ(d.frame.calls, std::vector<std::string>{"start"});
  line.OnTimer(ID_TIMER_BREAK);
  // The handler stops its own timer, which makes the break timer run once; 2 is the timer's id as
  // the frame recorded it.
  EXPECT_EQ(d.frame.calls.back(), "kill 2");
  // The line is declared after the document and is destroyed before it, so the document must drop
  // its pointer first.
  d.doc.SetSessionState(nullptr);
}

TEST(NifDocLine, TheTerminalMovesBetweenTheRingAndTheStoredBufferInOrder) {
  DocLine d;
  // A stored ring of 12 rows that wrapped: row 5 holds the oldest line.
  d.doc.m_nTermMaxLines = 12;
  // Twelve rows of 80 bytes. The zero fill also ends each text, since the copy below leaves out
  // the terminator.
  d.doc.m_terminalBuffer.assign(12 * 80, '\0');
  for (int i = 0; i < 12; ++i) {
    const std::string text = "line" + std::to_string(i);
    // line0 goes to row 5 and line6 to row 11; line7 wraps to row 0 and line11 ends up in row 4.
    std::memcpy(d.doc.m_terminalBuffer.data() + ((5 + i) % 12) * 80, text.data(), text.size());
  }
  d.doc.m_nTermRingStart = 5;
  // Counted from the oldest line, not as a buffer row: 11 is line11, although it sits in row 4.
  // The caret column 6 is just after its six characters.
  d.doc.m_nTermCurrentLine = 11;
  d.doc.m_nTermCaretColumn = 6;
  d.lineDoc.LoadTerminal();
  CTerminalRing& ring = d.lineDoc.GetTerminalRing();
  EXPECT_EQ(ring.GetLineCount(), 12);
  EXPECT_EQ(std::string(ring.GetTerminalLine(0)), "line0");
  EXPECT_EQ(std::string(ring.GetTerminalLine(11)), "line11");
  EXPECT_EQ(ring.column, 6);

  ring.NewLine();  // the ring scrolls: line0 is gone
  d.lineDoc.StoreTerminal();
  // Storing writes the rows unwrapped. The start moves from 5 to 0, line1 becomes row 0, line11
  // becomes row 10, and row 11 is the new empty line.
  EXPECT_EQ(d.doc.m_nTermRingStart, 0);
  EXPECT_EQ(d.doc.m_nTermCurrentLine, 11);
  EXPECT_EQ(std::string(d.doc.m_terminalBuffer.data()), "line1");
  EXPECT_EQ(std::string(d.doc.m_terminalBuffer.data() + 10 * 80), "line11");
  EXPECT_EQ(d.doc.m_terminalBuffer[11 * 80], '\0');
}

}  // namespace
