/*
 * Lets the user pick a face and a point size for a LOGFONT, with a live sample. The constructor
 * fills the face list through FaceNames and turns the stored height into points with PointsOf at
 * the main window's dpi; later edits refresh the sample. accept checks both fields and only then
 * writes lf_, so after Cancel Font() still returns what was passed in. Sample and result both turn
 * points into pixels as points * dpi / 72.
 */
#include "dialogs/gui/FontDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ScreenMetrics.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/LogFontConversion.h"

namespace {

constexpr UINT kIdsCaption = 70010;
constexpr UINT kIdsFaceLabel = 70076;
constexpr UINT kIdsSizeLabel = 70077;
constexpr UINT kIdsSampleGroup = 70078;
constexpr UINT kIdsOk = 70079;
constexpr UINT kIdsCancel = 70080;
constexpr UINT kIdsHelp = 70081;
constexpr UINT kIdsNoSuchFace = 70084;
constexpr UINT kIdsSampleText = 70041;
constexpr int kFace = 1136;
constexpr int kSize = 1138;
constexpr int kHelp = 1038;
constexpr int kMinPoints = 3;
constexpr int kMaxPoints = 20;

const gui::HelpIdPair kHelpIds[] = {{kFace, 0x10000 + kFace}, {kSize, 0x10000 + kSize}, {0, 0}};

// Builds a font of height 16 for measuring; UpdateSample sets its own size afterwards. The zeroed
// LOGFONT and the LF_FACESIZE - 1 limit keep the name terminated, and a face that CP932 can't
// express leaves it empty.
QFont FaceFont(const QString& face) {
  LOGFONT lf{};
  const std::optional<std::string> name = gui::ToCp932(face);
  if (name) std::strncpy(lf.lfFaceName, name->c_str(), LF_FACESIZE - 1);
  lf.lfHeight = -16;
  return gui::FontFromLogFont(lf);
}

}  // namespace

// With several top-level main windows the last one found counts. Without one the primary screen is
// used.
int MainWindowDpi() {
  QWidget* main = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->inherits("QMainWindow")) main = top;
  }
  QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

bool CMyFontDialog::IsDualWidthFixed(const QString& face) {
  const QFontMetricsF m(FaceFont(face));
  const qreal cell = m.horizontalAdvance(QLatin1Char('0'));
  if (cell <= 0) return false;
  for (char16_t c = 0x20; c < 0x7F; ++c) {
    if (std::abs(m.horizontalAdvance(QChar(c)) - cell) > 0.05) return false;
  }
  return std::abs(m.horizontalAdvance(QChar(0x6F22)) - 2 * cell) <= 0.5;
}

QStringList CMyFontDialog::FaceNames(bool fixedPitchOnly) {
  // The substitutions go in before any face is measured, so that IsDualWidthFixed sees the metrics
  // of the substitutes.
  gui::InstallTextFontSubstitutions();
  QStringList candidates = QFontDatabase::families();
  // The program's own default faces stand for installed ones.
  for (const char* alias : {"FixedSys", "ＭＳ Ｐゴシック", "ＭＳ 明朝"}) candidates << QString::fromUtf8(alias);
  QStringList faces;
  for (const QString& face : candidates) {
    if (face.startsWith(QLatin1Char('@')) || faces.contains(face)) continue;
    const std::optional<std::string> name = gui::ToCp932(face);
    // The length is counted in CP932 bytes, where a kanji takes two, and one byte stays free for
    // the terminator; accept would cut a longer name short.
    if (!name || name->empty() || name->size() > LF_FACESIZE - 1) continue;
    if (fixedPitchOnly && !IsDualWidthFixed(face)) continue;
    faces << face;
  }
  faces.sort(Qt::CaseInsensitive);
  return faces;
}

// The sign of the height is dropped: -16 at 96 dpi gives 16 * 72 / 96 = 12 points, and -40 gives
// 30, cut to 20. A zero height or an unusable dpi gives 12.
int CMyFontDialog::PointsOf(LONG height, int dpi) {
  if (height == 0 || dpi <= 0) return 12;
  const double points = std::abs(static_cast<double>(height)) * 72.0 / dpi;
  return std::clamp(static_cast<int>(std::lround(points)), kMinPoints, kMaxPoints);
}

CMyFontDialog::CMyFontDialog(const LOGFONT& lf, bool fixedPitchOnly, QWidget* parent)
    : gui::CHelpDialog(parent), lf_(lf), dpi_(MainWindowDpi()) {
  setWindowTitle(gui::LoadText(kIdsCaption));
  setObjectName(QStringLiteral("dialog20492"));
  face_ = new QComboBox(this);
  face_->setEditable(true);
  face_->setInsertPolicy(QComboBox::NoInsert);
  face_->addItems(FaceNames(fixedPitchOnly));
  gui::SetControlId(face_, kFace);
  size_ = new QComboBox(this);
  size_->setEditable(true);
  size_->setInsertPolicy(QComboBox::NoInsert);
  for (int p = kMinPoints; p <= kMaxPoints; ++p) size_->addItem(QString::number(p));
  gui::SetControlId(size_, kSize);
  sample_ = new QLabel(gui::LoadText(kIdsSampleText), this);
  sample_->setMinimumSize(220, 60);
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setFrameShape(QFrame::Box);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(gui::LoadText(kIdsOk), QDialogButtonBox::AcceptRole);
  gui::SetControlId(ok, IDOK);
  QPushButton* cancel = buttons->addButton(gui::LoadText(kIdsCancel), QDialogButtonBox::RejectRole);
  gui::SetControlId(cancel, IDCANCEL);
  QPushButton* help = buttons->addButton(gui::LoadText(kIdsHelp), QDialogButtonBox::HelpRole);
  gui::SetControlId(help, kHelp);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { ShowHelpPopup(0x10000 + kHelp, QCursor::pos()); });

  auto* grid = new QGridLayout(this);
  auto* faceLabel = new QLabel(gui::LoadText(kIdsFaceLabel), this);
  faceLabel->setBuddy(face_);
  auto* sizeLabel = new QLabel(gui::LoadText(kIdsSizeLabel), this);
  sizeLabel->setBuddy(size_);
  grid->addWidget(faceLabel, 0, 0);
  grid->addWidget(sizeLabel, 0, 1);
  grid->addWidget(face_, 1, 0);
  grid->addWidget(size_, 1, 1);
  grid->addWidget(new QLabel(gui::LoadText(kIdsSampleGroup), this), 2, 0);
  grid->addWidget(sample_, 3, 0, 1, 2);
  grid->addWidget(buttons, 4, 0, 1, 2);

  // strnlen bounds the read when the name fills its array without a terminator. A face missing
  // from the list is still shown as text, but accept refuses it until a listed one is chosen.
  const QString current = gui::FromCp932(std::string_view(lf_.lfFaceName, strnlen(lf_.lfFaceName, LF_FACESIZE)));
  const int index = face_->findText(current);
  if (index >= 0) face_->setCurrentIndex(index);
  else face_->setEditText(current);
  // Entry 0 is 3 points, so 12 points selects index 9; the clamp in PointsOf keeps the index
  // inside the list.
  size_->setCurrentIndex(PointsOf(lf_.lfHeight, dpi_) - kMinPoints);
  connect(face_, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
  connect(size_, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
  UpdateSample();
}

const gui::HelpIdPair* CMyFontDialog::GetHelpIds() const { return kHelpIds; }

void CMyFontDialog::UpdateSample() {
  QFont font = FaceFont(face_->currentText());
  bool ok = false;
  const int points = size_->currentText().toInt(&ok);
  // Here an out-of-range size is clamped and an unreadable one counts as 12, whereas accept
  // refuses both. 12 points at 96 dpi make 16 pixels. The floor of 1 is there because QFont needs
  // a pixel size above zero.
  font.setPixelSize(std::max(1, qv::MulDiv(ok ? std::clamp(points, kMinPoints, kMaxPoints) : 12, dpi_, 72)));
  sample_->setFont(font);
}

void CMyFontDialog::accept() {
  const QString face = face_->currentText();
  bool ok = false;
  const int points = size_->currentText().toInt(&ok);
  if (face_->findText(face, Qt::MatchExactly) < 0) {
    qv::Ui().MessageBox(gui::ToCp932(gui::LoadText(kIdsNoSuchFace)).value_or(std::string()),
                        MB_OK | MB_ICONEXCLAMATION);
    face_->setFocus();
    return;
  }
  if (!ok || points < kMinPoints || points > kMaxPoints) {
    size_->setFocus();
    qv::Ui().MessageBeep(MB_OK);
    return;
  }
  const std::string name = gui::ToCp932(face).value_or(std::string());
  // strncpy below never writes the last byte, so clearing the array first guarantees the
  // terminator.
  std::memset(lf_.lfFaceName, 0, sizeof lf_.lfFaceName);
  std::strncpy(lf_.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  // A negative height asks for the character height rather than the cell height. 10 points at 96
  // dpi give -13, which PointsOf reads back as 9.75 and rounds to 10.
  lf_.lfHeight = -qv::MulDiv(points, dpi_, 72);
  lf_.lfCharSet = SHIFTJIS_CHARSET;
  // Only the two low pitch bits are replaced; the family bits above them stay as they were passed
  // in.
  lf_.lfPitchAndFamily =
      static_cast<BYTE>((lf_.lfPitchAndFamily & ~3) | (IsDualWidthFixed(face) ? FIXED_PITCH : VARIABLE_PITCH));
  gui::CHelpDialog::accept();
}

int CMyFontDialog::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
