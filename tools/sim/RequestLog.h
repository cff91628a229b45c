#pragma once
// One line per request the device receives, appended to a file, so that a test can compare the
// exact sequence a reader sent. Frames are written as hex bytes, modem command lines as text.
// Without a file name nothing is written.

#include <QByteArrayView>
#include <QFile>

class RequestLog {
public:
  explicit RequestLog(const QString &path = {});
  void frame(QByteArrayView bytes);
  void text(QByteArrayView line);

private:
  void append(const QByteArray &line);

  QFile m_file;
};
