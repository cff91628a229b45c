#pragma once
// The reading status of a meter page, as a small object the page shows: idle, reading (with the
// blink between the activity picture and "ON"), or ended in error; and the program-wide flag that
// allows one read at a time.

#include <QObject>
#include <QString>

// True while any meter read runs; only one may run at a time in the whole program.
extern bool ReadingActive;

// Holds ReadingActive for as long as it lives: a read that ends later than the call that began it
// keeps the guard and lets it go when it ends.
class TReadingActiveGuard {
public:
  TReadingActiveGuard() { ReadingActive = true; }
  ~TReadingActiveGuard() { ReadingActive = false; }
  TReadingActiveGuard(const TReadingActiveGuard &) = delete;
  TReadingActiveGuard &operator=(const TReadingActiveGuard &) = delete;
};

class TReadingState : public QObject {
  Q_OBJECT
public:
  enum Activity : int16_t { acNone = 0, acReading = 2, acWriting = 3 };

  explicit TReadingState(QObject *parent = nullptr);

  // The status picture now shown: "OFF", "ON", "ONREAD", "ONWRITE" or "ONERROR".
  const QString &Picture() const { return m_picture; }
  bool Blinking() const { return m_blinking; }
  int16_t FOffOn() const { return m_offOn; }
  int16_t FOffOnReal() const { return m_offOnReal; }

  // A read starts: "ON" is shown and the blink runs with the given activity.
  void StartBlink(int16_t activity);
  // One blink step (every 500 ms while a read runs).
  void BlinkStep();
  // The read ended: "ONERROR" when it failed, else "OFF".
  void Stop(bool failed);

signals:
  void pictureChanged(const QString &picture);
  void blinkingChanged(bool blinking);

private:
  void show(const QString &picture);

  QString m_picture = QStringLiteral("OFF");
  bool m_blinking = false;
  int16_t m_offOn = 1;
  int16_t m_offOnReal = acNone;
};

// The folder of the report templates: "rep" in the program's data folder, with a trailing slash.
QString ReportFolder();
