// What moving on the host and the two root-level jobs need of the user
// document beyond the session: a place for each opening text, and taking a
// service password the host has accepted. Called on the patrol thread; the
// shell's adapter does the document's part on the UI thread.
#pragma once

#include <string>
#include <string_view>

class CItem;

class NavigatorDocument {
 public:
  virtual ~NavigatorDocument() = default;

  // The opening text the host showed on entering place, with the lines to
  // leave out at its head and its tail, kept as StoreCapturedText keeps it.
  virtual void StoreOpeningText(std::string_view /*text*/, CItem* /*place*/, int /*skipHead*/, int /*skipTail*/) {}
  // A text captured from the host kept as a message of place under title,
  // cut as CutCapturedText cuts it, when it differs from the last one kept.
  virtual void StoreCapturedText(std::string_view /*text*/, CItem* /*place*/, int /*skipHead*/, int /*skipTail*/,
                                 const char* /*title*/) {}
  // The host now holds this service password: the log-in data and the
  // document's stored password (with what is derived from it) take it, and
  // the user archive is saved at once. False when it could not be saved.
  virtual bool OnServicePasswordChanged(const std::string& /*password*/) { return false; }
};
