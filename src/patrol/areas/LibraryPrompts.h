// The host prompts of a library's file lists, as the CP932 bytes the host sends.
#pragma once

namespace libprompt {

// "検索キー"
inline constexpr char kSearchKey[] = "\x8c\x9f\x8d\xf5\x83\x4c\x81\x5b";
// "\n："
inline constexpr char kColonLine[] = "\n\x81\x46";
// "\n番号"
inline constexpr char kListHead[] = "\n\x94\xd4\x8d\x86";
// "\n◆"
inline constexpr char kErrorLine[] = "\n\x81\x9f";
// "\nFORUM>"
inline constexpr char kForumLine[] = "\nFORUM>";
// "\nLIB>"
inline constexpr char kLibLine[] = "\nLIB>";
// "\n処理"
inline constexpr char kProcessLine[] = "\n\x8f\x88\x97\x9d";
// "\n＞"
inline constexpr char kGtLine[] = "\n\x81\x84";
// "＞"
inline constexpr char kGt[] = "\x81\x84";
// "\nLIB:"
inline constexpr char kSearchHead[] = "\nLIB:";
// "ファイル名"
inline constexpr char kFileName[] = "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc";
// "："
inline constexpr char kColon[] = "\x81\x46";
// "データ名"
inline constexpr char kDataName[] = "\x83\x66\x81\x5b\x83\x5e\x96\xbc";
// "確認"
inline constexpr char kConfirm[] = "\x8a\x6d\x94\x46";
// "補足説明"
inline constexpr char kDescription[] = "\x95\xe2\x91\xab\x90\xe0\x96\xbe";
// "項目"
inline constexpr char kItem[] = "\x8d\x80\x96\xda";
// "more>"
inline constexpr char kMore[] = "more>";
// "\r\n"
inline constexpr char kLineEnd[] = "\r\n";

}  // namespace libprompt
