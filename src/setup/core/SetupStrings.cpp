/*
 * Holds the message texts and passes questions to whichever prompt handler is installed.
 * AskFormatted fills in the text and calls Ask, which forwards a Prompt to the current handler.
 * Until another is installed, messages go to stderr and the preselected answer is taken.
 */
#include "setup/core/SetupStrings.h"

#include <cstdio>
#include <iterator>

namespace qv::setup {
namespace {

struct Entry {
  int id;
  const char* text;
};

// Each text has at most one %s, the only placeholder FormatSetupString fills.
const Entry kStrings[] = {
    {502, "ﾃﾞｨﾚｸﾄﾘ\n%s \nが使えないか作成できません"},
    {503, "%s が複写できません.\n継続しますか?"},
    {508, "ﾌﾟﾛｸﾞﾗﾑ ﾏﾈｰｼﾞｬ (ｽﾀｰﾄ ﾒﾆｭｰ) と通信エラー"},
    {509, "本当にｾｯﾄｱｯﾌﾟを中止しますか?"},
    {513,
     "%s が不明の理由でｺﾋﾟｰできません.\n強制ｺﾋﾟｰする場合は [再試行] を、ｺﾋﾟｰしない場合は、[無視] を、"
     "ｾｯﾄｱｯﾌﾟを中止する場合は [失敗] を押してください。原因が不明の場合は Windowsを再起動してからやり直してください。"},
    {514, "%s は現在、他のｱﾌﾟﾘｹｰｼｮﾝが使用中です。他のｱﾌﾟﾘｹｰｼｮﾝを終了してから、[再試行]を選択してください。"},
    {515, "%s は書き込み禁止です。書き込みを許可してから [再試行]を選択してください。"},
    {516,
     "%s はｱｸｾｽ違反または他のｱﾌﾟﾘｹｰｼｮﾝが使用中によりｺﾋﾟｰできません。ｱｸｾｽ権を変更するか他のｱﾌﾟﾘｹｰｼｮﾝを"
     "終了してから [再試行]を選択してください。[無視]を選択すると、このﾌｧｲﾙをｺﾋﾟｰしないで続行します。"},
    {517,
     "すでに存在する %s の方がﾊﾞｰｼﾞｮﾝが新しいことがわかりました。[再試行] を押すと強制ｺﾋﾟｰをします。"
     "通常は、[無視]を押してこのﾌｧｲﾙをｺﾋﾟｰせずに続行してください。"},
    {518, "違う種類の %s が既に存在します。通常は、[再試行]を押して強制ｺﾋﾟｰしてください。"},
    {519, "Quorvel が実行中です。現在実行中の Quorvel を終了してから、やり直してください。"},
    {522, "ｺﾋﾟｰ元と同じﾊﾟｽにはｺﾋﾟｰできません"},
    {530, "%s がｺﾋﾟｰ先にないため、Quorvel を起動できません。ｾｯﾄｱｯﾌﾟを中止します。"},
    {531, "ｾｯﾄｱｯﾌﾟするﾌｧｲﾙの一覧\n%s\nを読めません"},
    {532, "ｲﾝｽﾄｰﾙの記録\n%s\nを書き込めません"},
    {533, "設定ﾌｧｲﾙ\n%s\nに書き込めません"},
};

// Never waits for input, so the preselected answer a caller passes decides what happens in a run
// without a user interface.
class StderrPrompts : public SetupPrompts {
 public:
  Answer Ask(const Prompt& prompt) override {
    std::fprintf(stderr, "%s\n", prompt.text.c_str());
    return prompt.preselected;
  }
};

StderrPrompts g_default;
SetupPrompts* g_prompts = &g_default;

}  // namespace

// An unknown id gives an empty string, not an error.
std::string SetupString(int id) {
  for (const Entry& e : kStrings)
    if (e.id == id) return e.text;
  return {};
}

std::string FormatSetupString(int id, const std::string& argument) {
  std::string text = SetupString(id);
  size_t at = text.find("%s");
  // A plain text replacement, not printf, so a "%" inside a path does no harm. A text without %s
  // drops the argument.
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

SetupPrompts& Prompts() { return *g_prompts; }
// Only the pointer is kept: the handler must outlive its use, and the caller still owns it. Null
// brings back the stderr handler.
void InstallPrompts(SetupPrompts* prompts) { g_prompts = prompts ? prompts : &g_default; }

Answer Ask(int id, const std::string& text, Buttons buttons, BoxIcon icon, Answer preselected) {
  return Prompts().Ask(Prompt{id, text, buttons, icon, preselected});
}

Answer AskFormatted(int id, const std::string& argument, Buttons buttons, BoxIcon icon, Answer preselected) {
  return Ask(id, FormatSetupString(id, argument), buttons, icon, preselected);
}

}  // namespace qv::setup
