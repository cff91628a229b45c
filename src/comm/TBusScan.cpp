#include "TBusScan.h"

#include <memory>

void TBusScan::Execute() {
  if (!FCData || !FMBusNet) {
    FError = true;
    return;
  }
  FMBusNet->SetParam(FCData);
  if (FMBusNet->Connect() < 0) {
    FError = true;
    return;
  }
  for (int address = m_from; address <= m_to && !TerminateRequested(); ++address) {
    if (m_onAddress)
      RunOnMainThread([&] { m_onAddress(address); });
    if (acknowledges(uint8_t(address)))
      identify(uint8_t(address));
  }
}

bool TBusScan::acknowledges(uint8_t address) {
  NewFrame(mfShort);
  MBus->SetFlag(mcSndNke, mfgC);
  MBus->SetFlag(address, mfgA);
  PauseBeforeRequest(20);
  SendFrame();
  const bool acknowledged = ReceiveFrame() != -1 && FrameComplete() && MBus->Frame().typef == mfSingle;
  MBus.reset();
  return acknowledged;
}

void TBusScan::identify(uint8_t address) {
  NewFrame(mfShort);
  MBus->SetFlag(mcReqUd2, mfgC);
  MBus->SetFlag(address, mfgA);
  PauseBeforeRequest(20);
  SendFrame();
  const bool answered = ReceiveFrame() != -1 && FrameComplete() && MBus->Frame().typef == mfLong &&
                        MBus->Frame().CIF == mciVariableData;
  if (answered && m_onFound) {
    auto parsed = std::make_unique<TDataVariable>();
    MBus->DataVariableParse(parsed.get());
    const TDataVariableHeader &h = parsed->header;
    TBusMeter meter;
    meter.address = address;
    meter.number = SerialToText(TMBus::DataBcdDecode(h.id_bcd, 4)).right(8);
    meter.manufacturer = TMBus::DecodeManufacturer(h.manufacturer[0], h.manufacturer[1]);
    meter.medium = TMBus::DataVariableMediumLookup(h.medium);
    meter.mediumCode = h.medium;
    meter.version = h.version;
    RunOnMainThread([&] { m_onFound(meter); });
  }
  MBus.reset();
}
