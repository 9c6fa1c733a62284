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

// The log-in's prompts and texts.
inline constexpr char kPromptServiceSelection[] = "n-ID  --->";
inline constexpr char kPromptUserId[] = "r-ID  --->";
inline constexpr char kPromptPassword[] = "d --->";
inline constexpr char kPromptNetwork[] = "*";
// "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。"
inline constexpr char kTextServiceCrowded[] =
    "\x8c\xbb\x8d\xdd\x81\x41\x83\x54\x81\x5b\x83\x72\x83\x58\x82\xcd\x91\xe5\x95\xcf\x8d\xac\x8e\x47\x82\xb5\x82"
    "\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42\x8c\xe3\x82\xd9\x82\xc7\x82\xcc\x82\xb2\x97\x98\x97\x70\x82\xf0\x82\xa8"
    "\x8a\xe8\x82\xa2\x82\xb5\x82\xdc\x82\xb7\x81\x42";
