#pragma once
// A conversation with a modem over its serial port, as the modem manager holds it: single
// commands or a queued command set, one command after each complete reply line or after five
// seconds of silence, and the port closed again after five quiet seconds with nothing queued.
// What the reply window shows is reported by signals.

#include "Options.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>

class QSerialPort;

class TModemTalk : public QObject {
  Q_OBJECT
public:
  // The modem takes a command line of at most this many characters before CR LF.
  static constexpr int MaxCommandLength = 99;
  static constexpr int TickMs = 1000;
  static constexpr int SilenceTicks = 5;

  explicit TModemTalk(QObject *parent = nullptr);
  ~TModemTalk() override;

  // The modem whose port and speed are used when the port has to be opened; an open port keeps
  // the settings it was opened with. None: nothing can be opened.
  void SetModem(std::optional<TModemConfig> modem);

  // Sets a GSM modem up to answer calls by itself and stores the setting.
  static QStringList DefaultCommands();
  // Asks the modem for its identification and its answer setting.
  static QStringList QueryCommands();
  // The default set with the speaker as chosen, answering after `rings` (trimmed) and with the
  // port speed `baudText`.
  static QStringList UserCommands(bool speaker, const QString &rings, const QString &baudText);

  // Opens the port when needed, replaces the queue by `commands` and sends the first.
  void SendCommands(const QStringList &commands);
  // Opens the port when needed and sends one command; the queue is left as it is. A command
  // longer than MaxCommandLength is refused (failed) and nothing is sent.
  void SendCommand(const QString &command);

  bool IsPortOpen() const;
  // Tests run the silence rule on a shorter tick.
  void SetTickInterval(int ms);

signals:
  // A line for the reply window: ".." before each command, then the command.
  void lineShown(const QString &line);
  // Received bytes, each as the character of its code (0x80-0xFF become U+0080-U+00FF).
  void textReceived(const QString &text);
  // The serial layer's message, or why nothing could be sent.
  void failed(const QString &message);
  void portClosed();

private:
  bool openPort();
  void send(const QString &command);
  void sendNextCommand();
  void ComPortRxChar();
  void handleTick();
  void handlePortError();
  void closePort();

  int timeToClose = 0; // ms of silence since the last received byte or the port's opening
  int NextCommand = 0;
  QString ATString; // the reply line being assembled
  QStringList ComandsList;
  QSerialPort *FCOMPort;
  QTimer Timer1;
  int m_tickMs = TickMs;
  std::optional<TModemConfig> m_modem;
};
