// Small parts the item pages of the properties window share: labelled rows,
// byte-limited edits, file paths at the widget boundary, the open document,
// the caller frame and the file choice of a "..." button.
#pragma once

#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "platform/Win32Types.h"
#include "store/Attachments.h"

class QGridLayout;
class QLineEdit;
class QWidget;
class CNifDoc;
class CModelessPropSheet;

namespace pageparts {

// A row of a page's grid: the label (its mnemonic for the control) and the
// control, which takes the control id. Returns the control.
QWidget* AddRow(QGridLayout* grid, const QString& label, QWidget* control, int id, int span = 1);
// A line edit with the control id and, when bytes > 0, a CP932 byte limit.
QLineEdit* MakeEdit(QWidget* parent, int id, int bytes);

// A native path shown in an edit, and an edit's text as a native path.
QString PathText(const std::string& path);
std::string NativePath(const QString& text);

// The open user's document; null without one.
CNifDoc* OpenDocument();
// The browser frame that asked for the properties, while it exists; the
// calls below do nothing without one.
QPointer<QWidget> CallerOf(CModelessPropSheet& sheet);
bool HasCaller(const QPointer<QWidget>& frame);
// The frame's subject tree, message pane and enclosure list show the
// current entry's attachments again.
void NotifyCaller(const QPointer<QWidget>& frame);
// The frame's rename of a downloaded file (the store's without a frame).
BOOL RenameThroughCaller(const QPointer<QWidget>& frame, const std::string& oldPath, const std::string& newPath);

// Copies of the attachments of the message the frame shows.
std::vector<CEnclosure> CallerEnclosures(const QPointer<QWidget>& frame);

// A file to open: titleId names the dialog, the filter is "all files",
// firstFolder the setting without its trailing separator. Native path.
std::optional<std::string> ChooseOpenFile(UINT titleId, const std::string& firstFolder, const std::string& defaultName);

// A message box with a string of the table ("%1", "%2" replaced when given).
int Box(UINT id, UINT type, const QString& one = {}, const QString& two = {});

}  // namespace pageparts
