// Japanese text at the widget boundary: CP932 bytes (the string table, the
// store) to QString and typed text back, through the strict converter. A
// typed character without a CP932 form is refused with a beep and a status text.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "platform/Win32Types.h"

namespace gui {

// Bytes that do not convert are shown as U+FFFD rather than lost.
QString FromCp932(std::string_view cp932);
// Nothing when a character has no CP932 form.
std::optional<std::string> ToCp932(const QString& text);
// ToCp932; on a refusal beeps and puts the refusal into the status bar.
std::optional<std::string> ToCp932OrRefuse(const QString& text);
// A string of the string table.
QString LoadText(UINT id);
// A menu text as Qt draws it: the stored bytes 0x1E c 0x1F ... ")" become "&c)".
QString MenuText(std::string_view cp932);

// Project string ids of the GUI's own texts.
inline constexpr UINT kIdsAppName = 57344;      // "Quorvel"
inline constexpr UINT kIdsNoCp932Form = 61001;  // a typed character is refused
inline constexpr UINT kIdsBadFileName = 61023;  // a chosen file name without a CP932 form
inline constexpr UINT kIdsButtonOk = 61010;     // the message boxes' buttons, 61010-61016
inline constexpr UINT kIdsButtonCancel = 61011;
inline constexpr UINT kIdsButtonYes = 61012;
inline constexpr UINT kIdsButtonNo = 61013;
inline constexpr UINT kIdsButtonAbort = 61014;
inline constexpr UINT kIdsButtonRetry = 61015;
inline constexpr UINT kIdsButtonIgnore = 61016;

}  // namespace gui
