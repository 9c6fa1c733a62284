// The host prompts and texts of the conference rooms and the room and
// library lists, as the CP932 bytes the host sends.
#pragma once

namespace roomprompt {

// "会議室名\r\n"
inline constexpr char kRoomListHeader[] =
    "\x89\xef\x8b"
    "c\x8e\xba\x96\xbc\r\n";
// "ライブラリ名\r\n"
inline constexpr char kLibraryListHeader[] =
    "\x83\x89\x83"
    "C\x83u\x83\x89\x83\x8a\x96\xbc\r\n";
// "\r\n "
inline constexpr char kRowTens0[] = "\r\n ";
// "\r\n1"
inline constexpr char kRowTens1[] = "\r\n1";
// "\r\n2"
inline constexpr char kRowTens2[] = "\r\n2";
// "\r\n*"
inline constexpr char kRowStar[] = "\r\n*";
// "MES\r\n"
inline constexpr char kMesEcho[] = "MES\r\n";
// "LIB\r\n"
inline constexpr char kLibEcho[] = "LIB\r\n";
// "\n番号"
inline constexpr char kTitleHeadStart[] = "\n\x94\xd4\x8d\x86";
// "題名\r\n"
inline constexpr char kTitleHeadEnd[] = "\x91\xe8\x96\xbc\r\n";
// "◆"
inline constexpr char kError[] = "\x81\x9f";
// "\n◆"
inline constexpr char kErrorLine[] = "\n\x81\x9f";
// "＞"
inline constexpr char kGt[] = "\x81\x84";
// "CCS(P)>"
inline constexpr char kCcsP[] = "CCS(P)>";
// "CCS(N)>"
inline constexpr char kCcsN[] = "CCS(N)>";
// "PATIO(P)>"
inline constexpr char kPatioP[] = "PATIO(P)>";
// "PATIO(N)>"
inline constexpr char kPatioN[] = "PATIO(N)>";
// "\nCCS(P)>"
inline constexpr char kCcsPLine[] = "\nCCS(P)>";
// "\nCCS(N)>"
inline constexpr char kCcsNLine[] = "\nCCS(N)>";
// "\nPATIO(P)>"
inline constexpr char kPatioPLine[] = "\nPATIO(P)>";
// "\nPATIO(N)>"
inline constexpr char kPatioNLine[] = "\nPATIO(N)>";
// "more>"
inline constexpr char kMore[] = "more>";
// "next>"
inline constexpr char kNext[] = "next>";
// "有効範囲外の番号なので"
inline constexpr char kOutOfRange[] =
    "\x97L\x8c\xf8\x94\xcd\x88\xcd\x8aO\x82\xcc\x94\xd4\x8d\x86\x82\xc8\x82\xcc\x82\xc5";
// "にセットしました"
inline constexpr char kPointerSet[] =
    "\x82\xc9\x83Z\x83"
    "b\x83g\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// "属性"
inline constexpr char kAttribute[] = "\x91\xae\x90\xab";
// "終了は行頭で/E"
inline constexpr char kTextEntry[] = "\x8fI\x97\xb9\x82\xcd\x8ds\x93\xaa\x82\xc5/E";
// "－この会議室はリードオンリーです－"
inline constexpr char kReadOnly[] =
    "\x81|\x82\xb1\x82\xcc\x89\xef\x8b"
    "c\x8e\xba\x82\xcd\x83\x8a\x81[\x83h\x83I\x83\x93\x83\x8a\x81[\x82\xc5\x82\xb7\x81|";
// "："
inline constexpr char kFullColon[] =
    "\x81"
    "F";
// " " + BS: the end of a message body
inline constexpr char kBodyEnd[] = " \b";

}  // namespace roomprompt
