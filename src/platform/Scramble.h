#pragma once
#include <QByteArray>
#include <QString>

// Bytes as upper-case hexadecimal text, two digits a byte, high digit first.
QString BinToHexText(const QByteArray& bytes);
// The first count bytes from text; throws AppError("Invalid text in HexTextToBinary") when the text
// is shorter than 2 x count. Only "0"-"9" and "A"-"F" are digits; any other character adds nothing
// (the byte keeps what buffer held there before).
void HexTextToBinary(const QString& text, QByteArray& buffer, int count);

// The key both programs use for stored passwords.
inline constexpr const char* ScrambleKey = "9157";
inline constexpr const char* ScrambleMarker = ".Yep.01.";

// ".Yep.01." + hex of the text's UTF-8 bytes combined with the repeating key. A text that already
// carries the marker, or an empty key, comes back unchanged.
QString ScrambleText(const QString& text, const QString& key = QString::fromLatin1(ScrambleKey));
// The reverse; a text without the marker comes back unchanged.
QString UnscrambleText(const QString& text, const QString& key = QString::fromLatin1(ScrambleKey));
