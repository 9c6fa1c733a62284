// Pictures of the properties window with nothing shown (its pin and help
// buttons at the top right) and of a modal sheet of two pages.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/kit/PropertySheet.h"
#include "shell/gui/FloatingFrames.h"

namespace {

// A page with no controls but a label repeating its caption, so each picture shows which tab is in
// front.
class LabelPage final : public CMyPropertyPage {
 public:
  explicit LabelPage(const QString& caption) : CMyPropertyPage(0) {
    SetCaption(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(caption, this));
  }
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
};

}  // namespace

// Takes the target folder as its argument. The exit code is 2 without one, 1 if the frame cannot
// be made or a picture cannot be saved, and 0 once both are written.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]);
  // Set before the frame is created, so the folder is known when its sheet is built.
  CMyModelessSheet::SetImageFolder(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  QWidget owner;
  owner.resize(400, 300);
  RegisterPropertiesWindow(nullptr);
  CPropertyFrame* frame = CPropertyFrame::Create(&owner, 1);
  if (!frame) return 1;
  frame->show();
  // Showing and layout work through events, which must be handled before grab() can picture the
  // finished window.
  QApplication::processEvents();
  if (!frame->grab().save(shots + QStringLiteral("/properties.png"))) return 1;

  LabelPage one(QStringLiteral("全般"));
  LabelPage two(QStringLiteral("詳細"));
  CMyPropertySheet sheet(QStringLiteral("設定"));
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  sheet.CancelToClose();
  // show() returns at once, whereas a modal loop would block here before the picture is taken.
  sheet.show();
  QApplication::processEvents();
  return sheet.grab().save(shots + QStringLiteral("/property-sheet.png")) ? 0 : 1;
}
