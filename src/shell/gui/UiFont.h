// The trees' font: one program-wide QFont made from the document's LOGFONT
// (the archive keeps it as m_lfTree). The trees take it on hint 0.
#pragma once

#include <QFont>

#include "platform/Win32Types.h"

class CNifDoc;

namespace gui {

// Makes the program-wide font from the description.
void CreateUiFont(const LOGFONT& lf);
// The document's tree font back to its default, then CreateUiFont.
void SetDefaultUiFont(CNifDoc& doc);
// The font made last (the default description's before any).
const QFont& UiFont();

}  // namespace gui
