// A font description as the archive keeps it (LOGFONT) made into a QFont: a
// negative height is pixels, a positive one the cell height, weight 0 normal;
// the CP932 face name is converted here and tried with its substitutes (the
// program's Japanese faces stand for the original ones).
#pragma once

#include <QFont>

#include "platform/Win32Types.h"

namespace gui {

QFont FontFromLogFont(const LOGFONT& lf);
// The installed faces that stand for "FixedSys", the text views' default,
// for the trees' proportional Gothic and the print font's Mincho.
void InstallTextFontSubstitutions();

}  // namespace gui
