#include "Options.h"

#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>

TOpt Opt;
TZRV2Opt ZRV2Opt;
TZRV2Opt ZRV2ReadOpt;
int32_t RoundDigits = 0;
QString FloatFormat = QStringLiteral("#,##0");

void LoadOptions(TCounterDB &db) {
  TIBSQL *opt = db.SelectIBQuery(QStringLiteral("SELECT * FROM OPT;"));
  TOpt loaded;
  if (!opt->Eof()) {
    loaded.EType = static_cast<TEnergyType>(opt->FieldByName(QStringLiteral("ETYPE")).AsShort());
    loaded.WType = static_cast<TWaterType>(opt->FieldByName(QStringLiteral("WTYPE")).AsShort());
    loaded.TType = static_cast<TTimeType>(opt->FieldByName(QStringLiteral("TTYPE")).AsShort());
    loaded.VWType = static_cast<TVWaterType>(opt->FieldByName(QStringLiteral("VWTYPE")).AsShort());
    loaded.fTruncall = static_cast<uint8_t>(opt->FieldByName(QStringLiteral("FTRUNC")).AsShort());
    loaded.Lang = opt->FieldByName(QStringLiteral("LANG")).AsString();
  }
  db.StopQuery();
  Opt = loaded;

  TIBSQL *info = db.SelectIBQuery(QStringLiteral("SELECT * FROM ZRV2INFO;"));
  TZRV2Opt reading;
  if (!info->Eof()) {
    auto shortOf = [info](const char *column) { return info->FieldByName(QLatin1String(column)).AsShort(); };
    reading.Reads = static_cast<uint8_t>(shortOf("READS"));
    reading.parity = static_cast<TParityBits>(shortOf("PARITY"));
    reading.DataBits = static_cast<TDataBits>(shortOf("DATABITS"));
    reading.StopBits = static_cast<TStopBits>(shortOf("STOPBITS"));
    reading.BoudRate = static_cast<TBaudRate>(shortOf("BAUDRATE"));
    reading.DTR = static_cast<TDTRFlowControl>(shortOf("DTR"));
    reading.RTS = static_cast<TRTSFlowControl>(shortOf("RTS"));
    reading.DayLimit = info->FieldByName(QStringLiteral("DAYLIMIT")).AsInteger();
    reading.HourLimit = info->FieldByName(QStringLiteral("HOURLIMIT")).AsInteger();
    reading.COMPort = info->FieldByName(QStringLiteral("COMPORT")).AsString();
  }
  db.StopQuery();
  ZRV2Opt = reading;
  ZRV2ReadOpt = reading;
  UpdateNumberFormat();
}

void SaveOptions(TCounterDB &db) {
  // Composed by concatenation: a quoted text may itself contain %-markers.
  const auto n = [](int value) { return QString::number(value); };
  db.UpdateIBQuery(QStringLiteral("UPDATE OPT SET WTYPE = ") % n(Opt.WType) % QStringLiteral(", TTYPE = ") %
                   n(Opt.TType) % QStringLiteral(", VWTYPE = ") % n(Opt.VWType) % QStringLiteral(", FTRUNC = ") %
                   n(Opt.fTruncall) % QStringLiteral(", LANG = ") % SqlQuote(Opt.Lang) % QStringLiteral(";"));
  db.UpdateIBQuery(QStringLiteral("UPDATE ZRV2INFO SET READS = ") % n(ZRV2Opt.Reads) %
                   QStringLiteral(", COMPORT = ") % SqlQuote(ZRV2Opt.COMPort) % QStringLiteral(", PARITY = ") %
                   n(ZRV2Opt.parity) % QStringLiteral(", DATABITS = ") % n(ZRV2Opt.DataBits) %
                   QStringLiteral(", STOPBITS = ") % n(ZRV2Opt.StopBits) % QStringLiteral(", BAUDRATE = ") %
                   n(ZRV2Opt.BoudRate) % QStringLiteral(", DTR = ") % n(ZRV2Opt.DTR) % QStringLiteral(", RTS = ") %
                   n(ZRV2Opt.RTS) % QStringLiteral(", DAYLIMIT = ") % n(ZRV2Opt.DayLimit) %
                   QStringLiteral(", HOURLIMIT = ") % n(ZRV2Opt.HourLimit) % QStringLiteral(";"));
  UpdateNumberFormat();
}

void UpdateNumberFormat() {
  RoundDigits = -int32_t(Opt.fTruncall);
  FloatFormat = QStringLiteral("#,##0");
  if (Opt.fTruncall > 0)
    FloatFormat += QLatin1Char('.') + QString(Opt.fTruncall, QLatin1Char('0'));
}
