// Text between the text views and other programs by drag and drop: the data
// a drag carries (the text for others, the exact CP932 bytes for this
// program), what a drop holds, the text read from it, and the program-wide
// switch that says drag and drop is on. The views' drag events are in
// TextViewDragDrop.cpp.
#pragma once

#include <QList>
#include <QUrl>

#include <optional>
#include <string>

#include "platform/Win32Types.h"

class QMimeData;

// Message: a dropped text holds a character CP932 cannot hold (%1: "U+XXXX").
inline constexpr UINT kIdsDropNoCp932Form = 69460;

// Drag and drop is on for the program (set once at idle time, never with
// UseOLE=0); a view made afterwards registers at once.
void SetTextDragDropOn(bool on);
bool IsTextDragDropOn();

// The data of a drag: "text/plain" (every byte shown, undecodable ones as
// U+FFFD) and the private type with the bytes as they are.
QMimeData* MakeTextDragData(const std::string& cp932);

enum class TextDropKind { none, text, files };
// Text when the data holds the private type or plain text; otherwise files
// when it holds local file URLs; anything else is not taken.
TextDropKind ClassifyTextDrop(const QMimeData* data);

// The CP932 bytes of a text drop: the private type as it stands, else the
// text converted strictly. Nothing when no text is there or a character has
// no CP932 form; the latter also names the first such character in `refused`.
std::optional<std::string> DecodeTextDrop(const QMimeData& data, std::string* refused = nullptr);
// The message box of a refused text drop, naming the character.
void TellRefusedDrop(const std::string& character);

// The local files of a drop, in order; remote URLs are left out.
QList<QUrl> LocalFileUrls(const QMimeData& data);
