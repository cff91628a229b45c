#pragma once
// Reading text files whose encoding is told by a byte-order mark or guessed from their bytes.

#include <QByteArray>
#include <QString>

// Windows-1251, the 8-bit code page of Cyrillic text files without a byte-order mark.
QString DecodeWindows1251(const QByteArray &bytes);

// UTF-8 or UTF-16 (LE/BE) after a byte-order mark; without one UTF-8 when the bytes are valid
// UTF-8, otherwise Windows-1251.
QString DecodeTextFile(const QByteArray &bytes);
