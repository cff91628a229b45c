#pragma once
// A line to a device. The reader thread talks only to this interface; each kind of line overrides
// the operations it supports. Opening and commands report a TLinkStatus, transfers a count of bytes
// (negative: failed); nothing is raised.

#include "LinkStatus.h"
#include "TCounterData.h"

#include <QDeadlineTimer>
#include <QString>
#include <cstdint>
#include <span>

class TNet {
public:
  virtual ~TNet() = default;

  // Opens the line with the settings of CData: Ok open, Failed not.
  virtual TLinkStatus Connect() { return TLinkStatus::Failed; }
  // Copies every byte received since the last WriteData into `buffer` without consuming them and
  // returns how many bytes that is.
  virtual int ReadData(std::span<uint8_t> buffer) {
    (void)buffer;
    return -1;
  }
  // The replay line's variant: `already` is what the previous call returned.
  virtual int ReadDataN(std::span<uint8_t> buffer, int already) {
    (void)buffer;
    (void)already;
    return -1;
  }
  // One blocking read of up to `count` bytes under the line's own time-outs.
  virtual int ReadSimple(std::span<uint8_t> buffer, int count) {
    (void)buffer;
    (void)count;
    return -1;
  }
  // Discards what was received, then sends the first `count` bytes; returns the number sent.
  virtual int WriteData(std::span<const uint8_t> buffer, int count) {
    (void)buffer;
    (void)count;
    return -1;
  }
  virtual void SetParam(PCounterData param) { FCData = param; }
  virtual TLinkStatus ATCommand(const QString &command, bool DA) {
    (void)command;
    (void)DA;
    return TLinkStatus::Failed;
  }
  virtual void ClearBuffer() {}
  // Closes the line in the reader's own thread at the end of its run (ports and sockets belong
  // to the thread that used them).
  virtual void Disconnect() {}

  // Waits `milliseconds` (a reader's pause between polls). Lines whose bytes are collected by the
  // reader's own thread use the pause to take in what arrives.
  virtual void Pause(int milliseconds);
  // Waits until bytes have arrived that the line has not taken in yet (the next ReadData takes
  // them in at once), or until `deadline`; returns whether they are there. A line with nothing to
  // wait on waits out the deadline.
  virtual bool WaitForBytes(QDeadlineTimer deadline);
  // Whether a real device sits behind the line, so that the reader keeps its pauses.
  virtual bool NeedsPacing() const { return true; }
  // Whether the other end closed a connection that was open: nothing more will arrive.
  virtual bool PeerClosed() const { return false; }

  // Number of bytes now held in the receive buffer.
  virtual int RCount() const { return 0; }
  PCounterData CData() const { return FCData; }
  // Why the last Connect failed, as it was logged; empty after a successful one.
  const QString &ConnectFailure() const { return m_connectFailure; }

protected:
  // Logs why the line did not open and keeps it for the read's summary.
  void ReportConnectFailure(const QString &text);
  void ForgetConnectFailure() { m_connectFailure.clear(); }

  PCounterData FCData = nullptr;

private:
  QString m_connectFailure;
};

// The device path of a port: names as the system lists them ("ttyUSB0") live under /dev/, a full
// path stands as it is.
QString SerialDevicePath(const QString &portName);
