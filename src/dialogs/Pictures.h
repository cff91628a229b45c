#pragma once
// The program's own pictures: tool-bar and tree icons and the status pictures of the meter pages,
// drawn as SVG and built into the program.

#include <QIcon>
#include <QPixmap>
#include <QString>

// A tool-bar or tree icon by name ("read", "heat_calculator", ...). Raises std::runtime_error
// when the program holds no such picture.
QIcon PictureIcon(const QString &name);

// A picture rendered at `size` (device-independent pixels, sharp on high-density screens).
QPixmap PicturePixmap(const QString &name, const QSize &size);

// One of the status pictures "OFF", "ON", "ONREAD", "ONWRITE", "ONERROR", 180 x 63.
QPixmap StatusPicture(const QString &name);
inline constexpr int StatusPictureWidth = 180;
inline constexpr int StatusPictureHeight = 63;
