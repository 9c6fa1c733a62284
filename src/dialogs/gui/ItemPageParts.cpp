/*
 * Builds rows and edits for property pages and carries the pages' requests to the open document,
 * the file and message boxes and the frame behind a QPointer. The frame helpers look the frame up
 * through Caller at the moment of the call, so one deleted in the meantime reads as null and does
 * not dangle. Without a frame a notification is dropped, the attachment list is empty and a rename
 * goes to the store's own function.
 */
#include "dialogs/gui/ItemPageParts.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/core/OutgoingTitles.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/kit/ByteLimitValidator.h"
#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/SplitterFrame.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/HelpDialog.h"
#include "store/DownloadedFile.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"

namespace pageparts {

QWidget* AddRow(QGridLayout* grid, const QString& label, QWidget* control, int id, int span) {
  // An empty QGridLayout already reports one row, so the first control lands in row 1 and the next
  // in row 2.
  const int row = grid->rowCount();
  gui::SetControlId(control, id);
  if (!label.isEmpty()) {
    auto* text = new QLabel(label, grid->parentWidget());
    text->setBuddy(control);
    grid->addWidget(text, row, 0);
  }
  grid->addWidget(control, row, 1, 1, span);
  return control;
}

QLineEdit* MakeEdit(QWidget* parent, int id, int bytes) {
  auto* edit = new QLineEdit(parent);
  gui::SetControlId(edit, id);
  if (bytes > 0) edit->setValidator(new CByteLimitValidator(bytes, edit));
  return edit;
}

// Paths pass through the file system's encoding in both directions, not through CP932 as the
// message text in Box does.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string NativePath(const QString& text) { return QFile::encodeName(text).toStdString(); }

// Null also when the open document is of another type.
CNifDoc* OpenDocument() { return dynamic_cast<CNifDoc*>(GetOpenDocument()); }

namespace {

constexpr UINT kIdsAllFilesFilter = 1078;

CSplitterFrame* Caller(const QPointer<QWidget>& frame) { return dynamic_cast<CSplitterFrame*>(frame.data()); }

}  // namespace

bool HasCaller(const QPointer<QWidget>& frame) { return Caller(frame) != nullptr; }

void NotifyCaller(const QPointer<QWidget>& frame) {
  if (CSplitterFrame* caller = Caller(frame)) caller->NotifyEnclosuresChanged();
}

BOOL RenameThroughCaller(const QPointer<QWidget>& frame, const std::string& oldPath, const std::string& newPath) {
  CSplitterFrame* caller = Caller(frame);
  return caller ? caller->RenameDownloadedFile(oldPath, newPath) : RenameDownloadedFile(oldPath, newPath);
}

std::vector<CEnclosure> CallerEnclosures(const QPointer<QWidget>& frame) {
  std::vector<CEnclosure> out;
  if (CSplitterFrame* caller = Caller(frame)) {
    // Empty records are skipped, so positions can differ from the frame's: {a, null, b} comes back
    // as {a, b}, with b at 1.
    for (const auto& record : caller->Enclosures())
      if (record) out.push_back(*record);
  }
  return out;
}

QPointer<QWidget> CallerOf(CModelessPropSheet& sheet) {
  return QPointer<QWidget>(static_cast<QWidget*>(sheet.Target().CallerFrame()));
}

std::optional<std::string> ChooseOpenFile(UINT titleId, const std::string& firstFolder,
                                          const std::string& defaultName) {
  qv::FileChoiceRequest request;
  request.kind = qv::FileChoiceRequest::Kind::open;
  request.title = qv::LoadString(titleId);
  request.filters = qv::ParseFileFilters(qv::LoadString(kIdsAllFilesFilter));
  request.firstFolder = TrimFolderSeparator(firstFolder);
  request.defaultName = defaultName;
  request.hideReadOnly = true;
  const std::optional<qv::FileChoice> choice = qv::Ui().ChooseFile(request);
  if (!choice || choice->path.empty()) return std::nullopt;
  return choice->path;
}

int Box(UINT id, UINT type, const QString& one, const QString& two) {
  QString text = gui::LoadText(id);
  // The test is for null, not for empty: a defaulted argument leaves "%1" in the text, while an
  // empty but non-null string removes it.
  if (!one.isNull()) text.replace(QStringLiteral("%1"), one);
  if (!two.isNull()) text.replace(QStringLiteral("%2"), two);
  return qv::Ui().MessageBox(gui::ToCp932(text).value_or(std::string()), type);
}

}  // namespace pageparts
