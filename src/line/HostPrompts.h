// The host's prompts that the wait helpers look for, as the CP932 bytes the
// host sends. A table test pins the bytes of each one against its text.
#pragma once

inline constexpr char kPromptLineEnd[] = "\r\n";
// "\n："
inline constexpr char kPromptColon[] = "\n\x81\x46";
inline constexpr char kPromptLibrary[] = "\nLIB>";
inline constexpr char kPromptMail[] = "\nMAIL>";
// "不在通知："
inline constexpr char kPromptAbsenceNotice[] = "\x95\x73\x8d\xdd\x92\xca\x92\x6d\x81\x46";
