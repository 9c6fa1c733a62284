// Applying a 20-paragraph message template to a composition of 100,000
// paragraphs and detaching it again, against one renumbering of that
// composition. Target: at most 3x (the body is neither broken again nor
// moved paragraph by paragraph).
#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "CompositionBenchData.h"
#include "platform/File.h"
#include "store/NifDoc.h"
#include "textview/core/ComDoc.h"
#include "textview/core/MessageTemplate.h"

int main() {
  SetCurrentEditorSettings(DefaultEditorSettings());
  compbench::FolderGuard folder{compbench::ScratchFolder()};
  if (folder.path.empty()) return 1;
  const std::string user = folder.path + "/ABC12345";
  qv::File::CreateFolder(user);
  CNifDoc store;
  UseCompositionDocuments(store);
  store.SetUserFolder(user);
  SetOpenDocument(&store);
  store.DeleteContents();
  store.SetFirstRunDefaults("bench");
  // Template 2 gets 20 paragraphs with fields; its body goes at row 10.
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += (i ? "\n" : "") + std::string("line ") + std::to_string(i) +
            " \x01"
            "ID\x02";
  {
    qv::File out;
    if (!out.Open(user + "/~T000002.MSG", qv::File::modeCreate | qv::File::modeWrite)) return 1;
    out.Write(text.data(), text.size());
  }
  CItemArray* templates = store.OpenTemplateList();
  templates->SetExtra(templates->FindByNumber(2), 10);
  store.ReleasePlaceList(templates);

  CComDoc doc;
  std::vector<std::string> lines = compbench::Lines();
  lines.resize(100000);
  doc.SetLines(lines);
  CItem item;
  item.m_nKind = KIND_POST_TO_SEND;
  item.m_nTemplate = 2;
  CItemRecord request;
  request.m_pItem = &item;

  const double baseline = benchtiming::Best(9, [&] { doc.Renumber(0); });
  int header = 0;
  const double apply = benchtiming::Best(9, [&] {
    ApplyMessageTemplate(store, request, doc);
    header = doc.GetTemplateHeaderCount();
    doc.DetachTemplate();
  });
  std::printf("bench_template_apply: %d paragraphs, header %d%s\n", doc.GetParagraphCount(), header,
              doc.GetParagraphCount() == 100000 ? "" : ", BODY CHANGED");
  SetOpenDocument(nullptr);
  return benchtiming::Report("applying and detaching a template vs one renumbering", apply, baseline, 3.0);
}
