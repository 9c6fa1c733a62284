// Pictures of the connection sheet with three access points, the
// access-point sheet on a Telnet route and on a modem route, and the
// direct-control modem page.
#include <QApplication>
#include <QTimer>

#include <functional>

#include "dialogs/gui/HowToConnectSheet.h"
#include "platform/IniFile.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"

namespace {

// Grabs the next modal dialog into file and closes it.
void GrabModal(const QString& file, bool* ok) {
  // Has to be armed before the call that opens the sheet, as that call blocks. The 50 ms leave the
  // sheet time to appear. The path is copied, but ok is a pointer and must live until the timer
  // fires.
  QTimer::singleShot(50, [file, ok] {
    auto* modal = static_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal) return;
    QApplication::processEvents();
    *ok = modal->grab().save(file) && *ok;
    // Ends the modal loop so that main can go on, and cancels, so the sheet's data stay unchanged.
    modal->reject();
  });
}

CAccessPoint Ap(const char* name, int route, int line, const char* number) {
  CAccessPoint ap;
  // Source text is UTF-8 while records hold CP932; a name that can't be converted becomes empty.
  ap.m_strAPName = gui::ToCp932(QString::fromUtf8(name)).value_or(std::string());
  ap.m_nRoute = route;
  ap.m_nLine = line;
  ap.m_strAreaCode = "03";
  ap.m_strPhoneNumber = number;
  ap.m_strTelnetName = "127.0.0.1";
  ap.m_strTelnetPort = "telnet";
  ap.m_nPort = 1;
  return ap;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]);
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  qv::IniFile modemDat;
  modemDat.Load(QUORVEL_BUILD_DIR "/MODEMDAT.INI");
  ConnectionSheetEnv env;
  env.modemDat = &modemDat;
  // The environment keeps only addresses, so the image lists must outlive each sheet opened with
  // it.
  env.smallImages = &images.smallList;
  env.stateImages = &images.reservationState;
  bool ok = true;

  ConnectionSheetData data;
  data.accessPoints = {Ap("東京 FENICS", ROUTE_FENICS_3_5, ACCESS_LINE_SERIAL, "5555-0101"),
                       Ap("大阪 NIFTY-ROAD", ROUTE_NIFTY_ROAD_7, ACCESS_LINE_SERIAL, "5555-0202"),
                       Ap("Telnet", ROUTE_TELNET, ACCESS_LINE_TELNET, "")};
  // One record is switched off, so the picture shows both state images.
  data.accessPoints[1].m_nEnable = 0;
  data.placeAreaCode = "06";
  GrabModal(shots + QStringLiteral("/connection-sheet.png"), &ok);
  RunConnectionSheet(data, env);

  // A copy, which leaves the list's record alone whatever the sheet does.
  CAccessPoint telnet = data.accessPoints[2];
  GrabModal(shots + QStringLiteral("/access-point-telnet.png"), &ok);
  RunAccessPointSheet(telnet, env, nullptr, nullptr);
  CAccessPoint modem = data.accessPoints[0];
  GrabModal(shots + QStringLiteral("/access-point-modem.png"), &ok);
  RunAccessPointSheet(modem, env, nullptr, nullptr);
  GrabModal(shots + QStringLiteral("/direct-control-modem.png"), &ok);
  // Works on the same modem record as the sheet before it; the null arguments mean no device map
  // and no parent.
  RunDirectControlSheet(modem, &modemDat, nullptr, nullptr);
  // Nonzero when a grabbed picture could not be saved, so a calling script can notice.
  return ok ? 0 : 1;
}
