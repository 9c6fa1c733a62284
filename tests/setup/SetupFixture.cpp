/*
 * Builds the scratch world the setup tests run in and reads back the desktop entries setup writes.
 * Constructing a SetupWorld saves the environment, points it into a temporary folder and fills a
 * payload folder whose manifest carries real checksums; destroying it puts the environment back.
 * ScriptedPrompts acts as the prompt handler for as long as it lives. For an Exec line EntryValue
 * runs first and ParseExec second, each undoing one layer of escaping.
 */
#include "SetupFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Settings.h"
#include "setup/core/Sha256.h"

namespace fs = std::filesystem;

namespace qvtest {
namespace {

// These are saved and put back. A variable newly set in the constructor belongs here too, or has
// to be unset in the destructor as QUORVEL_STUB_ARGV is.
const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};

void WriteMode(const std::string& path, const std::string& bytes, unsigned mode) {
  WriteFileBytes(path, bytes);
  ::chmod(path.c_str(), mode);
}

}  // namespace

SetupWorld::SetupWorld() {
  for (const char* v : kVars) {
    const char* old = std::getenv(v);
    // The byte 1 stands for a variable that was not set, so one that was set but empty comes back
    // empty and not unset.
    saved_.emplace_back(v, old ? old : std::string("\x01"));
  }
  for (auto* d : {"/home", "/data", "/xdgconfig", "/run", "/payload", "/payload/help"})
    fs::create_directories(root() + d);
  ::chmod((root() + "/run").c_str(), 0700);
  setenv("HOME", home().c_str(), 1);
  setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
  setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root() + "/run").c_str(), 1);
  // The stub writes to this path with .tmp added and then renames the file, so a test waiting for
  // it finds either nothing or the complete argument list.
  setenv("QUORVEL_STUB_ARGV", argvFile().c_str(), 1);
  qv::Settings::ResetAppForTesting();

  WriteMode(source() + "QUORVEL.TXT", "Quorvel\n", 0644);
  WriteMode(source() + "MODEMDAT.INI", "[Modems]\r\n", 0644);
  // The stub program: writes its argument count and arguments, one a line.
  WriteMode(source() + "quorvel",
            "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$QUORVEL_STUB_ARGV.tmp\"\n"
            "mv \"$QUORVEL_STUB_ARGV.tmp\" \"$QUORVEL_STUB_ARGV\"\n",
            0755);
  WriteMode(source() + "help/index.html", "<html></html>\n", 0644);
  WriteMode(source() + "quorvel-setup", "#!/bin/sh\nexit 0\n", 0755);
  WriteMode(source() + "FORUM.LST", "FORUM\r\n", 0644);
  // The literal is split because \x takes in as many hex digits as follow: written in one piece,
  // the E would become part of the number.
  WriteMode(source() + "libquorvel_telephony.so",
            std::string("\x7f"
                        "ELF",
                        4),
            0755);
  using qv::setup::PayloadKind;
  manifest_ = {
      {"QUORVEL.TXT", PayloadKind::data, 0644, "1.0", "", false},
      {"MODEMDAT.INI", PayloadKind::data, 0644, "1.0", "", true},
      {"quorvel", PayloadKind::program, 0755, "1.0", "", true},
      {"help/index.html", PayloadKind::data, 0644, "1.0", "", false},
      {"quorvel-setup", PayloadKind::program, 0755, "1.0", "", true},
      {"FORUM.LST", PayloadKind::data, 0644, "1.0", "", false},
      {"libquorvel_telephony.so", PayloadKind::library, 0755, "1.0", "", false},
  };
  WriteManifest();
}

SetupWorld::~SetupWorld() {
  for (auto& [name, value] : saved_) {
    if (value == "\x01") unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }
  unsetenv("QUORVEL_STUB_ARGV");
  qv::Settings::ResetAppForTesting();
}

void SetupWorld::WriteManifest() {
  // Hashes the files as they are now, so a test that alters one without calling this gets a
  // checksum mismatch.
  for (auto& f : manifest_) f.sha256 = qv::setup::Sha256Hex(ReadFileBytes(source() + f.name));
  WriteFileBytes(source() + qv::setup::kManifestName, qv::setup::FormatManifest(manifest_));
}

void SetupWorld::SetDesktopDir() {
  fs::create_directories(desktop());
  fs::create_directories(configHome());
  WriteFileBytes(configHome() + "/user-dirs.dirs",
                 "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
}

std::set<std::string> SetupWorld::Listing() const {
  std::set<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root())) {
    // Filled by lstat, so a symbolic link is listed as a link and not as its target. For regular
    // files the contents go into the entry as well, and a change that keeps size and mode still
    // shows.
    struct stat st;
    ::lstat(e.path().c_str(), &st);
    std::ostringstream line;
    line << e.path().string() << " " << std::oct << st.st_mode << std::dec << " "
         << (S_ISREG(st.st_mode) ? ReadFileBytes(e.path()) : std::string());
    out.insert(line.str());
  }
  return out;
}

// The destructor sets the handler to null and does not bring back an earlier one, so two of these
// should not live at the same time.
ScriptedPrompts::ScriptedPrompts() { qv::setup::InstallPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { qv::setup::InstallPrompts(nullptr); }

qv::setup::Answer ScriptedPrompts::Ask(const qv::setup::Prompt& prompt) {
  seen.push_back(prompt);
  if (answers.empty()) return prompt.preselected;
  auto a = answers.front();
  answers.erase(answers.begin());
  return a;
}

std::vector<int> ScriptedPrompts::ids() const {
  std::vector<int> out;
  for (auto& p : seen) out.push_back(p.id);
  return out;
}

std::string EntryValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(key.size() + 1), out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        out += raw[i];
        continue;
      }
      char c = raw[++i];
      out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
  }
  ADD_FAILURE() << "no " << key << " in entry";
  return {};
}

std::vector<std::string> ParseExec(const std::string& value) {
  std::vector<std::string> args;
  std::string cur;
  // any is true once an argument has begun, so two quotes with nothing between them give an empty
  // argument while a run of blanks gives none.
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // Comes before the quote handling, so a percent sign counts the same inside and outside
    // quotes: 100%% gives 100%, and a single one is reported as a field code.
    if (c == '%') {
      if (i + 1 < value.size() && value[i + 1] == '%') {
        cur += '%';
        ++i;
        any = true;
        continue;
      }
      ADD_FAILURE() << "field code in Exec: " << value;
      continue;
    }
    if (inQuotes) {
      if (c == '\\' && i + 1 < value.size()) {
        char n = value[i + 1];
        // Within quotes a backslash may stand only before these four; before another character it
        // is reported and kept as it is.
        if (n == '"' || n == '`' || n == '$' || n == '\\') {
          cur += n;
          ++i;
          continue;
        }
        ADD_FAILURE() << "bad escape in quotes: " << value;
      }
      if (c == '"') {
        inQuotes = false;
        continue;
      }
      cur += c;
      continue;
    }
    if (c == '"') {
      inQuotes = any = true;
      continue;
    }
    if (c == ' ') {
      if (any) args.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    if (std::string("\t\n'\\><~|&;$*?#()`").find(c) != std::string::npos)
      ADD_FAILURE() << "reserved character outside quotes: " << value;
    cur += c;
    any = true;
  }
  EXPECT_FALSE(inQuotes) << "unclosed quote: " << value;
  if (any) args.push_back(cur);
  return args;
}

}  // namespace qvtest
