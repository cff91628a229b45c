#pragma once
// Helpers for widget tests on the offscreen platform: running the event loop until something
// holds, and answering the modal box that an action opens.

#include "QStringPrinting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace test {

// Runs the event loop until `done` holds; false when it did not within `ms`.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  QTimer tick; // wakes the loop, so that a condition set by another thread is seen
  tick.start(5);
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Hands the next modal box, once it is shown, to `answer` (which must close it).
inline void answerNextModal(std::function<void(QWidget *)> answer) {
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    if (QWidget *box = QApplication::activeModalWidget()) {
      poll->stop();
      poll->deleteLater();
      answer(box);
    }
  });
  poll->start(5);
}

// Presses `button` of the next message box once it is shown (also over another modal window) and
// keeps its text in `text`.
inline void answerNextMessageBox(QMessageBox::StandardButton button, QString *text = nullptr) {
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, button, text] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      if (text)
        *text = box->text();
      box->button(button)->click();
    }
  });
  poll->start(5);
}

} // namespace test
