/*
 * Turns picture names into icons and pixmaps read from SVG resources. Each request registers the
 * resources, then checks that the named file loads, because a QIcon made from a missing file
 * reports no error.
 */
#include "Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <stdexcept>

// The pictures live in a static library, whose resources the linker keeps only when asked to.
static void initPictures() {
  // Q_INIT_RESOURCE may not be used inside a namespace, hence a function outside the one below.
  static const bool done = [] {
    Q_INIT_RESOURCE(pictures);
    return true;
  }();
  Q_UNUSED(done);
}

namespace {

QString picturePath(const QString &name) {
  initPictures();
  return QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
}

QSvgRenderer &checkedRenderer(QSvgRenderer &renderer, const QString &name) {
  if (!renderer.isValid())
    throw std::runtime_error("the program holds no picture \"" + name.toStdString() + "\"");
  return renderer;
}

} // namespace

QIcon PictureIcon(const QString &name) {
  const QString path = picturePath(name);
  QSvgRenderer renderer(path);
  checkedRenderer(renderer, name);
  return QIcon(path);
}

QPixmap PicturePixmap(const QString &name, const QSize &size) {
  QSvgRenderer renderer(picturePath(name));
  checkedRenderer(renderer, name);
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // Sized in physical pixels but drawn in logical ones: at ratio 2, 180 x 63 is backed by 360 x
  // 126.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

QPixmap StatusPicture(const QString &name) {
  return PicturePixmap(name, QSize(StatusPictureWidth, StatusPictureHeight));
}
