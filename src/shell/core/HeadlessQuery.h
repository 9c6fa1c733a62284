// Searches without the query sheet: the driver starts the engine, and the
// engine's end notice reaches it as it will reach the sheet (WM_QUERY_DONE,
// handed on by the main frame's router), where the hits move into the
// document on the UI thread. The shell's query hooks recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/UiChannel.h"
#include "shell/core/QuerySheetTarget.h"
#include "store/DocumentShell.h"

class CNifDoc;

class HeadlessQueryDriver final : public QuerySheetTarget {
 public:
  explicit HeadlessQueryDriver(CNifDoc& doc) : doc_(doc) {}
  // Begins a search with the document's settings; its end is posted to the
  // channel given (the main frame's by default). False when one runs.
  bool Start(qv::UiChannel* channel = nullptr);
  void Abort();
  void OnQueryDone(intptr_t result) override;
  // The result of the last search, once its end notice arrived.
  std::optional<intptr_t> Result() const { return result_; }

 private:
  CNifDoc& doc_;
  std::optional<intptr_t> result_;
};

// The shell's query hooks, each call recorded by name ("sheet", "hide",
// "show", "refresh"); the sheet answers sheetAnswer.
class RecordingQueryShell : public DocumentShell {
 public:
  bool RunQuerySheet() override {
    calls.push_back("sheet");
    return sheetAnswer;
  }
  void HideQueryResults() override { calls.push_back("hide"); }
  void ShowQueryResults() override { calls.push_back("show"); }
  void RefreshQueryResults() override { calls.push_back("refresh"); }

  bool sheetAnswer = true;
  std::vector<std::string> calls;
};
