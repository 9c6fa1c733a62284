#include "shell/gui/base/LogFontConversion.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "shell/gui/base/GuiText.h"

namespace gui {

void InstallTextFontSubstitutions() {
  // Runs once for the process, also when several threads ask for a font at the same time.
  static std::once_flag once;
  std::call_once(once, [] {
    QFont::insertSubstitutions(QStringLiteral("FixedSys"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    // The trees' proportional face.
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    // The print font's Mincho.
    QFont::insertSubstitutions(QString::fromUtf8("ＭＳ 明朝"),
                               {QStringLiteral("IPAMincho"), QStringLiteral("Noto Serif CJK JP")});
  });
}

QFont FontFromLogFont(const LOGFONT& lf) {
  InstallTextFontSubstitutions();
  QFont font;
  // A face name that fills its field has no closing zero, so the field size bounds the read.
  const size_t length = strnlen(lf.lfFaceName, LF_FACESIZE);
  const QString face = FromCp932(std::string_view(lf.lfFaceName, length));
  if (!face.isEmpty()) {
    QStringList families{face};
    families += QFont::substitutes(face);
    font.setFamilies(families);
  }
  // Both signs end as a pixel size: -16 and 16 each give 16 pixels. Larger values are cut to 1000,
  // and 0 keeps QFont's default size.
  if (lf.lfHeight < 0) font.setPixelSize(static_cast<int>(std::min<LONG>(-lf.lfHeight, 1000)));
  else if (lf.lfHeight > 0) font.setPixelSize(static_cast<int>(std::min<LONG>(lf.lfHeight, 1000)));
  // Weight 0 leaves the default; others are passed on by number, 700 being bold on both scales.
  if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight, 1, 1000)));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  // The low two bits hold the pitch; the family bits above them are not used.
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH) {
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
  }
  return font;
}

}  // namespace gui
