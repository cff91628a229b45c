#pragma once
// A meter wired to a serial port. The port is created and used in the reader's thread (a serial
// port object belongs to one thread); bytes that arrive are taken in whenever the reader polls or
// pauses, so ReadData sees everything received since the last request; the reader waits for the
// next bytes on the port itself.

#include "ReceiveBuffer.h"
#include "TNet.h"

#include <memory>

class QSerialPort;

class TRS232Net : public TNet {
public:
  TRS232Net();
  ~TRS232Net() override;

  TLinkStatus Connect() override;
  int ReadData(std::span<uint8_t> buffer) override;
  int WriteData(std::span<const uint8_t> buffer, int count) override;
  void Pause(int milliseconds) override;
  bool WaitForBytes(QDeadlineTimer deadline) override;
  int RCount() const override { return FInBuf.Count(); }
  void Disconnect() override;

protected:
  // Opens the port after the subclass has set its settings; Failed is logged.
  TLinkStatus OpenPort();
  // Sets the port name (traced as COM=...).
  void ApplyPortName();
  void ApplyBaudRate(int baudRate);
  // DTR and RTS can only be set on an open port: remembered here, applied by OpenPort.
  void RememberLineControl(TDTRFlowControl dtr, TRTSFlowControl rts);
  QSerialPort &Port();
  // Takes in the bytes the port holds (the received-bytes handling).
  void ComPortRxChar();

private:
  void applyLineControl();

  std::unique_ptr<QSerialPort> FCOMPort;
  ReceiveBuffer FInBuf;
  TDTRFlowControl m_dtr = dtrDisable;
  TRTSFlowControl m_rts = rtsDisable;
};
