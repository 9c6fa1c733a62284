// Pictures of the insert wizards for scripts/screenshots: the forum list
// page on the shipped list with a filter typed and a forum chosen, the
// other-forum dialog, the forum reservation page and both patio pages,
// written to OUTDIR.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <string>

#include "dialogs/gui/kit/WizardSheet.h"
#include "dialogs/gui/wizards/ForumReserve.h"
#include "dialogs/gui/wizards/NewForum.h"
#include "dialogs/gui/wizards/PatioPages.h"
#include "platform/File.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/NifDoc.h"
#include "support/TempDir.h"

namespace {

// The extra 50 ms lets short timers and late repaints finish before the grab. The path is printed
// even if the save failed; only the return value tells the two apart.
bool Save(QWidget& widget, const QString& folder, const char* name) {
  widget.show();
  QApplication::processEvents();
  QTest::qWait(50);
  const bool ok = widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
  std::printf("%s/%s.png\n", folder.toLocal8Bit().constData(), name);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wizards_shot OUTDIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString shots = QString::fromLocal8Bit(argv[1]);
  qvtest::TempDir dir;
  const std::string folder = dir.path() + "/ABC12345/";
  qv::File::CreateFolder(folder);
  CNifDoc doc;
  doc.SetUserFolder(folder);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("secret12");
  ImageLists images;
  // The lists are filled before any page is built, since the pages take pointers into images. It
  // is declared outside the blocks below and so outlives them.
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  bool ok = true;

  {
    CNewForum list(doc, QUORVEL_BUILD_DIR, &images.placeTree);
    CForumReserve reserve(doc, &images.reservationState);
    CWizardSheet sheet(1081);
    sheet.AddPage(&list);
    sheet.AddPage(&reserve);
    sheet.resize(520, 440);
    sheet.show();
    QApplication::processEvents();
    list.Filter()->setText(QString::fromUtf8("の"));
    // The filter is applied only after a delay. Without this wait, the row 0 chosen next would
    // come from the unfiltered list.
    QTest::qWait(CNewForum::kFilterDelayMs + 100);
    list.List()->setCurrentIndex(list.Model()->index(0, 0));
    // Save comes first in the && so that a failed picture doesn't skip the later ones; the exit
    // code still becomes 1.
    ok = Save(sheet, shots, "forum-list") && ok;
    sheet.next();
    ok = Save(sheet, shots, "forum-reserve") && ok;
  }
  {
    COtherForumDialog other;
    other.NameEdit()->setText(QString::fromUtf8("新しいフォーラム"));
    other.ShortNameEdit()->setText(QStringLiteral("FNEW"));
    ok = Save(other, shots, "other-forum") && ok;
  }
  {
    CPatioEntry entry(doc, false);
    CPatioReserve reserve(doc, &images.reservationState, false);
    // The braces are needed: with parentheses this line would declare a function named sheet
    // instead of an object.
    CWizardSheet sheet{QString()};
    sheet.AddPage(&entry);
    sheet.AddPage(&reserve);
    sheet.resize(460, 320);
    sheet.show();
    QApplication::processEvents();
    // The cast is unchecked, so these three ids must stay line edits. The fields are filled before
    // next() leaves the page.
    static_cast<QLineEdit*>(entry.Control(CPatioEntry::kIdName))->setText(QString::fromUtf8("写真のパティオ"));
    static_cast<QLineEdit*>(entry.Control(CPatioEntry::kIdId))->setText(QStringLiteral("PT01"));
    static_cast<QLineEdit*>(entry.Control(CPatioEntry::kIdPassword))->setText(QStringLiteral("secret"));
    ok = Save(sheet, shots, "patio-entry") && ok;
    sheet.next();
    ok = Save(sheet, shots, "patio-reserve") && ok;
  }
  return ok ? 0 : 1;
}
