#pragma once
// The application object of zrv2reader: an exception that no handler caught on the main thread
// ends the event it came from and becomes one line of the event log; the program goes on.

#include <QApplication>

class TReaderApplication : public QApplication {
  Q_OBJECT
public:
  TReaderApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};
