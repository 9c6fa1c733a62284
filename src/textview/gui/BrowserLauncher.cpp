/*
 * Opens a URL by turning the document's browser setting into an argument list and handing it to
 * the current launcher. OpenUrl tries DDE when the setting asks for it, then the program or the
 * system opener, and shows one message if nothing started. The launcher is a replaceable pointer
 * with a Qt implementation behind it.
 */
#include "textview/gui/BrowserLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/StringTable.h"
#include "platform/UiServices.h"
#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"
#include "textview/core/BrowserCommand.h"

namespace {

class QtUrlLauncher final : public UrlLauncher {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override {
    // A detached process outlives this local QProcess object.
    QProcess process;
    process.setProgram(gui::FromCp932(program));
    QStringList args;
    for (const std::string& a : arguments) args << gui::FromCp932(a);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
  }
  bool OpenWithSystem(const std::string& url) override {
    // Latin-1 maps each byte of the URL to one character, so no byte is lost in the conversion.
    return QDesktopServices::openUrl(QUrl(QString::fromLatin1(url.data(), static_cast<qsizetype>(url.size()))));
  }
};

UrlLauncher*& Installed() {
  static UrlLauncher* launcher = nullptr;
  return launcher;
}

constexpr UINT kIdsBrowserFailed = 1110;

}  // namespace

void SetUrlLauncher(UrlLauncher* launcher) { Installed() = launcher; }

// The installed launcher is not owned: whoever sets it must keep it alive until it is replaced or
// reset.
UrlLauncher& TheUrlLauncher() {
  static QtUrlLauncher real;
  return Installed() ? *Installed() : real;
}

bool ExecuteBrowserDde(const CNifDoc&, const std::string&) { return false; }

bool OpenUrl(const CNifDoc& doc, const std::string& url) {
  if (doc.m_bUseWebDde && ExecuteBrowserDde(doc, url)) return true;
  const BrowserArgv argv = BuildBrowserArgv(doc.m_strWebPath, url);
  // Stays false for a result that names neither opener nor program, which then ends in the message
  // as a failed start does.
  bool started = false;
  if (argv.result == BrowserArgv::Result::systemOpener) {
    started = TheUrlLauncher().OpenWithSystem(url);
  } else if (argv.result == BrowserArgv::Result::program && !argv.argv.empty()) {
    started =
        TheUrlLauncher().StartDetached(argv.argv[0], std::vector<std::string>(argv.argv.begin() + 1, argv.argv.end()));
  }
  if (!started) qv::Ui().MessageBox(qv::LoadString(kIdsBrowserFailed), MB_ICONEXCLAMATION);
  return started;
}
