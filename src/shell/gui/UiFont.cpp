/*
 * Holds the one font the trees share, made on first use if nobody has set it.
 */
#include "shell/gui/UiFont.h"

#include <memory>

#include "shell/gui/base/LogFontConversion.h"
#include "store/NifDoc.h"

namespace gui {
namespace {

std::unique_ptr<QFont>& Font() {
  static std::unique_ptr<QFont> font;
  return font;
}

}  // namespace

// Replaces and destroys the old font, so don't keep a reference from UiFont across this call.
void CreateUiFont(const LOGFONT& lf) { Font() = std::make_unique<QFont>(FontFromLogFont(lf)); }

void SetDefaultUiFont(CNifDoc& doc) {
  doc.m_lfTree = CNifDoc::DefaultTreeFont();
  CreateUiFont(doc.m_lfTree);
}

const QFont& UiFont() {
  if (!Font()) CreateUiFont(CNifDoc::DefaultTreeFont());
  return *Font();
}

}  // namespace gui
