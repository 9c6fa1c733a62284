/*
 * Installs itself as the UI services and turns each call into a log entry or a count, so code that
 * would show a dialog runs unattended. Message boxes get one standing answer, while file dialogs
 * take theirs from a queue filled by ScriptFileChoice. The getters copy under the same mutex as
 * the calls.
 */
#include "support/RecordingUi.h"

namespace qvtest {

RecordingUi::RecordingUi() { qv::InstallUiServices(this); }
// Leaves no services installed rather than restoring earlier ones, so recorders should not be
// nested.
RecordingUi::~RecordingUi() { qv::InstallUiServices(nullptr); }

int RecordingUi::MessageBox(std::string_view text, UINT type) {
  std::lock_guard lock(mutex_);
  boxes_.push_back({std::string(text), type});
  return answer_;
}
void RecordingUi::MessageBeep(UINT) {
  std::lock_guard lock(mutex_);
  ++beeps_;
}
void RecordingUi::BeginWaitCursor() {
  std::lock_guard lock(mutex_);
  // The depth falls again in EndWaitCursor and is 0 when the calls balance; the shown count only
  // grows. Two begins and one end give depth 1, shown 2.
  ++waitDepth_;
  ++waitShown_;
}
void RecordingUi::EndWaitCursor() {
  std::lock_guard lock(mutex_);
  --waitDepth_;
}
void RecordingUi::SetStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  status_.emplace_back(text);
}
void RecordingUi::SetPatrolStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  patrolStatus_.emplace_back(text);
}
std::optional<qv::FileChoice> RecordingUi::ChooseFile(const qv::FileChoiceRequest& request) {
  std::lock_guard lock(mutex_);
  // Logged before the queue is checked, so cancelled dialogs are recorded too.
  fileRequests_.push_back(request);
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = fileAnswers_.front();
  fileAnswers_.erase(fileAnswers_.begin());
  return answer;
}
void RecordingUi::ScriptFileChoice(std::optional<qv::FileChoice> answer) {
  std::lock_guard lock(mutex_);
  // An empty optional queues a cancellation ahead of later answers.
  fileAnswers_.push_back(std::move(answer));
}
std::vector<qv::FileChoiceRequest> RecordingUi::fileRequests() const {
  std::lock_guard lock(mutex_);
  return fileRequests_;
}
std::vector<RecordingUi::Box> RecordingUi::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}
int RecordingUi::beeps() const {
  std::lock_guard lock(mutex_);
  return beeps_;
}
int RecordingUi::waitDepth() const {
  std::lock_guard lock(mutex_);
  return waitDepth_;
}
int RecordingUi::waitCursorsShown() const {
  std::lock_guard lock(mutex_);
  return waitShown_;
}
std::vector<std::string> RecordingUi::statusTexts() const {
  std::lock_guard lock(mutex_);
  return status_;
}
std::vector<std::string> RecordingUi::patrolStatusTexts() const {
  std::lock_guard lock(mutex_);
  return patrolStatus_;
}

}  // namespace qvtest
