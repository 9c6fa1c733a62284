// Loading the access points: 100 records whose ModemName is model 5,000 of a
// modem database with 5,000 models, from a settings file; against reading the
// database and the settings file once each. Target: at most 5x (a database
// read again per key or per record misses it by far).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "BenchTiming.h"
#include "line/ConnectionSettings.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"

namespace {

constexpr int kModels = 5000;
constexpr int kPoints = 100;

void WriteModemDat(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "[Name]\r\n";
  for (int k = 0; k <= kModels; ++k) out << k << "=Model " << k << "\r\n";
  for (const char* section : {"Init3", "V42", "MNP", "Compress", "NoCompress"}) {
    out << "[" << section << "]\r\n";
    for (int k = 0; k <= kModels; ++k) out << k << "=AT" << section << k << "\r\n";
  }
}

}  // namespace

int main() {
  char folder[] = "/tmp/quorvel-bench-ap-XXXXXX";
  if (!::mkdtemp(folder)) return 2;
  const std::string ini = std::string(folder) + "/MODEMDAT.INI";
  const std::string settingsPath = std::string(folder) + "/settings";
  WriteModemDat(ini);
  {
    qv::Settings settings(settingsPath);
    CConnectionSettings list;
    list.m_bLoaded = true;
    for (int i = 0; i < kPoints; ++i) {
      CAccessPoint ap;
      ap.m_strModemName = "Model " + std::to_string(kModels);
      ap.m_strAPName = "AP " + std::to_string(i);
      list.Add(ap);
    }
    list.SaveConnectionSettings(settings);
  }

  int loaded = 0;
  const double baseline = benchtiming::Best(5, [&] {
    qv::IniFile modemDat;
    modemDat.Load(ini);
    qv::Settings settings(settingsPath);
    loaded += modemDat.Has("Name", "0") + static_cast<int>(settings.Sections().size());
  });
  const double measured = benchtiming::Best(5, [&] {
    qv::Settings settings(settingsPath);
    CConnectionSettings list;
    list.LoadConnectionSettings(settings, ini);
    loaded += list.GetCount();
    if (list.GetAt(0)->m_strV42 != "ATV42" + std::to_string(kModels)) std::abort();
  });
  std::printf("(%d)\n", loaded);
  std::remove(ini.c_str());
  std::remove(settingsPath.c_str());
  ::rmdir(folder);
  return benchtiming::Report("access points from settings and modem database", measured, baseline, 5.0);
}
