// The customize sheet "ｶｽﾀﾏｲｽﾞ" over the settings of the open user document,
// and the login folder sheet "ﾛｸﾞｲﾝ ｶｽﾀﾏｲｽﾞ".
#pragma once

#include <string>

class CNifDoc;
class QWidget;

// Runs the sheet at the page the document's last run ended on; on OK the
// settings are copied back, the open compositions broken again, the fonts
// re-made and every view redrawn. True on OK.
bool RunCustomizeSheet(CNifDoc& doc, QWidget* parent, bool advanced);
// The page the sheet opens at for the document (0 before its first run).
int CustomizePageOf(const CNifDoc& doc);

// The login folder sheet over folder; on OK folder is the checked one.
bool RunLoginPathSheet(std::string& folder, QWidget* parent);

// The main window's customize command (32833) runs the sheet; the login
// dialog's customise button runs the login folder sheet.
void RegisterCustomizeSheet();
