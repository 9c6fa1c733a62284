/*
 * Keeps typed settings in memory, as sections of keys, and mirrors them to a text file. Readers
 * answer from the map alone. Writers change the map, note the change and call SaveLocked, which
 * rereads the file under a folder lock, replays the noted changes on it and writes the result.
 * Batch puts saves off until the outermost batch ends. The methods ending in Locked expect the
 * caller to hold mutex_. A letter before each value, i, s, x or b, lets ParseFile restore its
 * type.
 */
#include "platform/Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/Cp932.h"
#include "platform/File.h"

namespace qv {
namespace {

const char kHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ToHex(const uint8_t* p, size_t n) {
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

// On false, out may hold the pairs decoded so far, so callers use it only after true.
bool FromHex(std::string_view s, std::string* out) {
  if (s.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// Names and text: printable bytes as they are, the rest as \xNN. In names
// '#' is escaped too, so that a key never reads back as a comment line.
std::string Escape(std::string_view s, bool name) {
  std::string out;
  for (unsigned char c : s) {
    // Escaping control bytes keeps an entry on one line: a line feed becomes \x0a. Names also
    // escape '=', so "a=b" is written as "a\x3db" and the first '=' of a line ends the key. Text
    // keeps bytes from 0x80 up, which leaves its UTF-8 readable.
    bool plain =
        c >= 0x20 && c != 0x7F && c != '\\' && !(name && (c == '=' || c == '[' || c == ']' || c == '#' || c >= 0x80));
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool Unescape(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      *out += s[i];
      continue;
    }
    // An escape takes four characters. In "\x41" i is 0 and index 3 is the last one, which passes;
    // "\x4" is refused. The loop's own step completes the skip after i += 3.
    if (i + 3 >= s.size() || s[i + 1] != 'x') return false;
    int hi = HexValue(s[i + 2]), lo = HexValue(s[i + 3]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 3;
  }
  return true;
}

// A CP932 string is written as readable UTF-8 when it comes back byte for
// byte; otherwise as hex of the exact bytes.
std::string EncodeString(const std::string& cp932) {
  auto utf8 = Cp932ToUtf8Strict(cp932);
  if (utf8) {
    // CP932 has two codes for some characters, so a conversion can succeed and still come back as
    // different bytes.
    auto back = Utf8ToCp932Strict(*utf8);
    if (back && *back == cp932) return "s:" + Escape(*utf8, false);
  }
  return "x:" + ToHex(reinterpret_cast<const uint8_t*>(cp932.data()), cp932.size());
}

// Guards the creation and removal of the shared object; its contents have their own mutex_.
std::mutex g_appMutex;
std::unique_ptr<Settings> g_app;

}  // namespace

namespace {

// An exclusive flock on the folder that holds the settings file, for one
// save (a lock on the folder adds no file beside the settings).
class FolderLock {
 public:
  explicit FolderLock(const std::string& filePath) {
    const size_t slash = filePath.rfind('/');
    // "settings.ini" gives ".", "/settings.ini" gives "/", and "/x/settings.ini" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : filePath.substr(0, slash);
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
    // the lock beyond our close.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // A signal can interrupt the wait for another holder, so the call is repeated on EINTR.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
  }
  ~FolderLock() {
    // Closing the descriptor also releases the flock.
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

Settings::Settings(std::string filePath) : path_(std::move(filePath)) {
  std::lock_guard lock(mutex_);
  LoadLocked();
}

std::string Settings::ConfigFolder() {
  std::string dir;
  // This variable names the folder itself, while the other choices name a base to which "/Quorvel"
  // is added. Empty variables count as unset.
  if (const char* d = std::getenv("QUORVEL_CONFIG_DIR"); d && *d) {
    dir = d;
  } else {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = "/tmp";
    File::CreateFolder(base);
    dir = base + "/Quorvel";
  }
  File::CreateFolder(dir);
  return dir;
}

Settings& Settings::App() {
  std::lock_guard lock(g_appMutex);
  if (!g_app) g_app = std::make_unique<Settings>(ConfigFolder() + "/settings.ini");
  return *g_app;
}

// References obtained from App earlier dangle after this; the next App call loads the file anew.
void Settings::ResetAppForTesting() {
  std::lock_guard lock(g_appMutex);
  g_app.reset();
}

// Unsaved changes are dropped with the old values, so a Reload inside a batch discards what the
// batch wrote so far. An empty path means settings that live in memory only.
bool Settings::LoadLocked() {
  sections_.clear();
  changes_.clear();
  if (path_.empty()) return true;
  return ParseFile(path_, &sections_);
}

// A bad line makes the result false, but reading goes on, so the good entries still arrive in out.
// A missing file counts as success with no entries. For a repeated key the last line wins.
bool Settings::ParseFile(const std::string& path, SectionMap* out) {
  // This local name hides the member, so the assignments below go to the caller's map.
  SectionMap& sections_ = *out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return !File::Exists(path);
  std::string line, section;
  bool ok = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // The test for ']' comes first: a lone "[" fails it and never reaches size() - 2, which
      // would wrap around.
      if (line.back() != ']' || !Unescape(std::string_view(line).substr(1, line.size() - 2), &section)) {
        ok = false;
        section.clear();
        continue;
      }
      // Creates the section even if no entry follows, so empty sections survive a save.
      sections_[section];
      continue;
    }
    size_t eq = line.find('=');
    std::string key;
    // In "k=i:5" eq is 1, the type stands at 2, the colon at 3 and the body starts at 4. The
    // length test makes the colon's index valid; "k=s:" just passes, with an empty body.
    if (eq == std::string::npos || eq + 3 > line.size() || !Unescape(std::string_view(line).substr(0, eq), &key) ||
        line[eq + 2] != ':') {
      ok = false;
      continue;
    }
    char type = line[eq + 1];
    std::string_view body = std::string_view(line).substr(eq + 3);
    std::string bytes;
    if (type == 'i') {
      char* end = nullptr;
      std::string num(body);
      long long v = std::strtoll(num.c_str(), &end, 10);
      // Both an empty number and characters left after the digits are refused.
      if (num.empty() || *end) {
        ok = false;
        continue;
      }
      sections_[section][key] = static_cast<int64_t>(v);
    } else if (type == 's') {
      std::string utf8;
      if (!Unescape(body, &utf8)) {
        ok = false;
        continue;
      }
      auto cp = Utf8ToCp932Strict(utf8);
      if (!cp) {
        ok = false;
        continue;
      }
      sections_[section][key] = *cp;
    } else if (type == 'x' || type == 'b') {
      if (!FromHex(body, &bytes)) {
        ok = false;
        continue;
      }
      if (type == 'x') sections_[section][key] = bytes;
      else sections_[section][key] = Binary(bytes.begin(), bytes.end());
    } else {
      ok = false;
    }
  }
  return ok;
}

bool Settings::SaveLocked() {
  if (path_.empty()) return true;
  // Inside a batch, true means only that the change is in memory; the file is written when the
  // batch ends.
  if (batchDepth_ > 0) {
    batchDirty_ = true;
    return true;
  }
  // Other processes write the same file: under the lock of its folder, the
  // file is read again and only this object's changes are applied to it.
  FolderLock lock(path_);
  SectionMap merged;
  // If another process added key b while this object set a, the reread map brings b and the replay
  // adds a, so both survive. Without a file that parses completely, this object's own map is
  // written instead.
  if (File::Exists(path_) && ParseFile(path_, &merged)) {
    // Replayed in the order made, so a write followed by a delete ends deleted. No key means the
    // whole section was deleted, and a key without a value means that key was.
    for (const Change& c : changes_) {
      if (!c.key) {
        merged.erase(c.section);
      } else if (!c.value) {
        if (auto it = merged.find(c.section); it != merged.end()) it->second.erase(*c.key);
      } else {
        merged[c.section][*c.key] = *c.value;
      }
    }
    // Values from other processes become visible to this object's readers here.
    sections_ = std::move(merged);
  }
  changes_.clear();
  std::ostringstream os;
  os << "# Quorvel settings\n";
  for (auto& [name, values] : sections_) {
    os << '[' << Escape(name, true) << "]\n";
    for (auto& [key, value] : values) {
      os << Escape(key, true) << '=';
      if (auto* i = std::get_if<int64_t>(&value)) os << "i:" << *i;
      else if (auto* s = std::get_if<std::string>(&value)) os << EncodeString(*s);
      else {
        auto& b = std::get<Binary>(value);
        os << "b:" << ToHex(b.data(), b.size());
      }
      os << '\n';
    }
  }
  std::string text = os.str();
  try {
    AtomicFile f;
    if (!f.Open(path_)) return false;
    f.file().Write(text.data(), text.size());
    f.Commit();
  } catch (const FileError&) {
    return false;
  }
  return true;
}

void Settings::Record(const std::string& section, const std::string& key, const Value& value) {
  // Without a file nothing is ever replayed, and SaveLocked returns before clearing the list,
  // which would only grow.
  if (path_.empty()) return;
  changes_.push_back({section, key, value});
}

bool Settings::Reload() {
  std::lock_guard lock(mutex_);
  return LoadLocked();
}

int Settings::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  auto s = sections_.find(section);
  if (s == sections_.end()) return defaultValue;
  auto v = s->second.find(key);
  if (v == s->second.end()) return defaultValue;
  if (auto* i = std::get_if<int64_t>(&v->second)) return static_cast<int>(*i);
  // Four bytes are read as a little-endian integer: 01 02 00 00 gives 1 + 2 * 256 = 513. The top
  // byte is widened to unsigned before its shift, so it cannot overflow a signed int.
  if (auto* b = std::get_if<Binary>(&v->second); b && b->size() == 4)
    return static_cast<int>((*b)[0] | ((*b)[1] << 8) | ((*b)[2] << 16) | (static_cast<uint32_t>((*b)[3]) << 24));
  return defaultValue;
}

std::string Settings::GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  std::lock_guard lock(mutex_);
  auto s = sections_.find(section);
  if (s == sections_.end()) return defaultValue;
  auto v = s->second.find(key);
  if (v == s->second.end()) return defaultValue;
  if (auto* str = std::get_if<std::string>(&v->second)) return *str;
  // An integer is returned as decimal text; a binary value gives the default.
  if (auto* i = std::get_if<int64_t>(&v->second)) return std::to_string(*i);
  return defaultValue;
}

std::optional<Settings::Binary> Settings::GetBinary(const std::string& section, const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto s = sections_.find(section);
  if (s == sections_.end()) return std::nullopt;
  auto v = s->second.find(key);
  if (v == s->second.end()) return std::nullopt;
  if (auto* b = std::get_if<Binary>(&v->second)) return *b;
  return std::nullopt;
}

bool Settings::Has(const std::string& section, const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto s = sections_.find(section);
  return s != sections_.end() && s->second.count(key) != 0;
}

bool Settings::WriteInt(const std::string& section, const std::string& key, int value) {
  std::lock_guard lock(mutex_);
  // The map changes before the save, so readers see the new value even inside a batch or when the
  // save fails.
  sections_[section][key] = static_cast<int64_t>(value);
  Record(section, key, sections_[section][key]);
  return SaveLocked();
}

bool Settings::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  sections_[section][key] = value;
  Record(section, key, sections_[section][key]);
  return SaveLocked();
}

bool Settings::WriteBinary(const std::string& section, const std::string& key, const void* data, size_t size) {
  std::lock_guard lock(mutex_);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  sections_[section][key] = Binary(p, p + size);
  Record(section, key, sections_[section][key]);
  return SaveLocked();
}

bool Settings::DeleteValue(const std::string& section, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto s = sections_.find(section);
  // Deleting an absent key returns false without touching the file.
  if (s == sections_.end() || !s->second.erase(key)) return false;
  changes_.push_back({section, key, std::nullopt});
  return SaveLocked();
}

bool Settings::DeleteSection(const std::string& section) {
  std::lock_guard lock(mutex_);
  if (!sections_.erase(section)) return false;
  changes_.push_back({section, std::nullopt, std::nullopt});
  return SaveLocked();
}

bool Settings::Batch(const std::function<void()>& f) {
  {
    std::lock_guard lock(mutex_);
    // The lock is released before f runs. Writes from other threads can therefore fall into the
    // batch, and their saves are put off too.
    ++batchDepth_;
  }
  try {
    f();
  } catch (...) {
    // What f wrote before it threw is still saved, and the depth is restored before the exception
    // goes on.
    EndBatch();
    throw;
  }
  return EndBatch();
}

bool Settings::EndBatch() {
  std::lock_guard lock(mutex_);
  // With two nested batches the inner end lowers the depth from 2 to 1 and returns; the outer one
  // reaches 0 and saves once, if anything changed. SaveLocked needs that 0, or it would put the
  // save off again.
  if (--batchDepth_ > 0 || !batchDirty_) return true;
  batchDirty_ = false;
  return SaveLocked();
}

// Returns copies, so the caller can walk the names while other threads write.
std::vector<std::string> Settings::Sections() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [name, values] : sections_) out.push_back(name);
  return out;
}

std::vector<std::string> Settings::Keys(const std::string& section) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  auto s = sections_.find(section);
  if (s != sections_.end())
    for (auto& [key, value] : s->second) out.push_back(key);
  return out;
}

}  // namespace qv
