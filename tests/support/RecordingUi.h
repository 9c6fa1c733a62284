// A UiServices stand-in that records every call and answers message boxes
// with a programmable answer. Installed for its lifetime.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/UiServices.h"

namespace qvtest {

class RecordingUi : public qv::UiServices {
 public:
  struct Box {
    std::string text;  // CP932
    UINT type;
  };
  RecordingUi();
  ~RecordingUi() override;

  int MessageBox(std::string_view text, UINT type) override;
  void MessageBeep(UINT type) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void SetStatusText(std::string_view text) override;
  void SetPatrolStatusText(std::string_view text) override;
  std::optional<qv::FileChoice> ChooseFile(const qv::FileChoiceRequest& request) override;

  void SetAnswer(int answer) { answer_ = answer; }
  // The answers of the next file dialogs, in order; cancelled once they run out.
  void ScriptFileChoice(std::optional<qv::FileChoice> answer);
  std::vector<qv::FileChoiceRequest> fileRequests() const;

  std::vector<Box> boxes() const;
  int beeps() const;
  int waitDepth() const;
  int waitCursorsShown() const;
  std::vector<std::string> statusTexts() const;
  std::vector<std::string> patrolStatusTexts() const;

 private:
  mutable std::mutex mutex_;
  int answer_ = IDOK;
  std::vector<Box> boxes_;
  int beeps_ = 0;
  int waitDepth_ = 0;
  int waitShown_ = 0;
  std::vector<std::string> status_;
  std::vector<std::string> patrolStatus_;
  std::vector<std::optional<qv::FileChoice>> fileAnswers_;
  std::vector<qv::FileChoiceRequest> fileRequests_;
};

}  // namespace qvtest
