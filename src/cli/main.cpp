// quorvel-cli: the program's headless front end.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ComposeDemo.h"
#include "cli/Demo.h"
#include "cli/IndexDump.h"
#include "cli/LinksDump.h"
#include "cli/TextCommands.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/LaunchedFiles.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: quorvel-cli demo\n"
               "       quorvel-cli compose-demo\n"
               "       quorvel-cli dump-index FILE\n"
               "       quorvel-cli links FILE [WORDS-FILE]\n"
               "       quorvel-cli wrap [--margin N] [--quote N] [--tab N] FILE\n"
               "       quorvel-cli compose SCRIPT\n"
               "       quorvel-cli make-user DATA-FOLDER ID PASSWORD\n");
  return 2;
}

// Loads an index file as the store does and prints it; a file the store
// refuses gives one line with the reason and exit code 2.
int DumpIndex(const std::string& path) {
  if (!qv::File::Exists(path)) {
    std::fprintf(stderr, "%s: no such file\n", path.c_str());
    return 2;
  }
  CItem place;
  CItemArray list;
  int r = list.Load(path, &place);
  if (r == 1) {
    DumpList(std::cout, list);
    return 0;
  }
  // Read it again to say why it was refused.
  std::string reason = "unreadable or malformed";
  qv::File file;
  qv::FileError err(qv::FileCause::none, 0, path);
  if (!file.Open(path, qv::File::modeRead | qv::File::shareDenyWrite, &err)) {
    reason = err.what();
  } else {
    try {
      qv::CArchive ar(file, qv::CArchive::Mode::load);
      CItemArray probe;
      probe.Serialize(ar);
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  std::fprintf(stderr, "%s: not a valid index file: %s\n", path.c_str(), reason.c_str());
  return 2;
}

// A new user's store, made by the store's own first-run code (fixtures).
int MakeUser(const std::string& data, const std::string& id, const std::string& password) {
  CNifDoc doc;
  CNifDoc::OpenRequest request;
  request.dataFolder = data;
  request.password = password;
  request.hasPassword = true;
  if (!doc.OnOpenDocument(data + "/" + id + "/" + id + ".NIF", request)) return 2;
  doc.OnCloseDocument();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file grown past the size limit fails its write instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The files this run hands to the desktop; the folders of ended runs go now.
  struct Launched {
    qv::LaunchedFiles files;
    Launched() {
      qv::InstallLaunchedFiles(&files);
      files.CleanUp();
    }
    ~Launched() { qv::InstallLaunchedFiles(nullptr); }
  } launched;
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "demo" && argc == 2) return RunDemo(std::cout);
  if (cmd == "compose-demo" && argc == 2) return RunComposeDemo(std::cout);
  if (cmd == "dump-index" && argc == 3) return DumpIndex(argv[2]);
  if (cmd == "links" && (argc == 3 || argc == 4)) return DumpLinks(std::cout, argv[2], argc == 4 ? argv[3] : "");
  if (cmd == "wrap" && argc >= 3) return RunWrap(std::vector<std::string>(argv + 2, argv + argc), std::cout);
  if (cmd == "compose" && argc == 3) return RunCompose(argv[2], std::cout);
  if (cmd == "make-user" && argc == 5) return MakeUser(argv[2], argv[3], argv[4]);
  return Usage();
}
