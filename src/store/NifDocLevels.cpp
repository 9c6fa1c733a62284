// The patrol level and 'new' definition commands, and what the document
// answers of the session's line.
#include <algorithm>
#include <array>

#include "store/Dates.h"
#include "store/NifDoc.h"
#include "store/ViewHints.h"

namespace {

// The level commands, by level (0 A only ... 4 all).
constexpr std::array<UINT, 5> kLevelCommands = {32882, 32881, 32880, 32876, 32875};
// Eight commands in a row, 32928 to 32935, stand for ranks 0 to 7.
constexpr UINT kFirstNewDefinition = 32928;
constexpr int kNewDefinitions = 8;

}  // namespace

// The position in kLevelCommands is the level: 32880 is found at position 2 and stores level 2.
// Other commands leave the level unchanged.
void CNifDoc::SetPriorityFilter(UINT command) {
  const auto* it = std::find(kLevelCommands.begin(), kLevelCommands.end(), command);
  if (it == kLevelCommands.end()) return;
  m_nPatrolLevel.store(static_cast<int>(it - kLevelCommands.begin()));
}

void CNifDoc::UpdatePriorityFilter(CCmdUI* ui) const {
  const int level = m_nPatrolLevel.load();
  // The level may come unchecked from a settings slot, so its range is tested before it indexes
  // the table; out of range, no command is marked.
  ui->SetRadio(level >= 0 && level < static_cast<int>(kLevelCommands.size()) && kLevelCommands[level] == ui->m_nID);
}

void CNifDoc::SetNewDefinition(UINT command) {
  if (command < kFirstNewDefinition || command >= kFirstNewDefinition + kNewDefinitions) return;
  m_nNewDefinition.store(static_cast<int>(command - kFirstNewDefinition));
  UpdateAllViews(HINT_NEW_MARKS, HintObject{});
}

void CNifDoc::UpdateNewDefinition(CCmdUI* ui) const {
  // This test also keeps rank within the eight patrol times read below.
  if (ui->m_nID < kFirstNewDefinition || ui->m_nID >= kFirstNewDefinition + kNewDefinitions) return;
  const int rank = static_cast<int>(ui->m_nID - kFirstNewDefinition);
  ui->SetRadio(m_nNewDefinition.load() == rank);
  if (!ui->IsMenuItem()) return;
  std::string text = ui->GetText();
  // Drops the time appended by an earlier update, so repeated updates do not pile up; without a
  // tab, find gives npos and the whole text stays.
  text.resize(std::min(text.find('\t'), text.size()));
  text += '\t';
  // An empty time (none yet) formats as nothing.
  text += FormatFileTime(m_timePatrols[static_cast<size_t>(rank)], 10);
  ui->SetText(text);
}

// -1 means that no session is attached.
int CNifDoc::GetLineType() const { return m_pSession ? m_pSession->GetLineType() : -1; }

BOOL CNifDoc::IsSerialCdAlwaysOn() const { return m_pSession && m_pSession->IsSerialCdAlwaysOn() ? TRUE : FALSE; }
