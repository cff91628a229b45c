#pragma once
// Telegrams written as hex text, as frame traces and test files keep them.

#include <QByteArray>
#include <QByteArrayView>

// Reads bytes written as hex digit pairs. Whitespace of any kind (blanks, tabs, CR/LF, blank
// lines) separates bytes and may be left out between pairs; a single digit standing alone is one
// byte. False, with bytes holding what was read so far, at the first character that is neither.
bool HexTextToBytes(QByteArrayView text, QByteArray &bytes);
