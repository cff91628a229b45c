/*
 * Loads the two option tables into the globals, writes edited options back and derives the number
 * format from the rounding option. LoadOptions fills local structs, assigns them whole and
 * finishes with UpdateNumberFormat, because RoundDigits and FloatFormat depend on Opt.fTruncall.
 * SaveChangedOptions compares snapshots column by column through ChangedColumns, which collects
 * the assignments and sends at most one UPDATE for each table.
 */
#include "Options.h"

#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>
#include <QStringList>

TOpt Opt;
TZRV2Opt ZRV2Opt;
TZRV2Opt ZRV2ReadOpt;
int32_t RoundDigits = 0;
QString FloatFormat = QStringLiteral("#,##0");

void LoadOptions(TCounterDB &db) {
  SelectCursor opt = db.Select(QStringLiteral("SELECT * FROM OPT;"));
  // Starts from the member defaults, so an empty table resets the options instead of keeping the
  // previous ones. Only the first row is read.
  TOpt loaded;
  if (!opt->Eof()) {
    loaded.EType = static_cast<TEnergyType>(opt->FieldByName(QStringLiteral("ETYPE")).AsShort());
    loaded.WType = static_cast<TWaterType>(opt->FieldByName(QStringLiteral("WTYPE")).AsShort());
    loaded.TType = static_cast<TTimeType>(opt->FieldByName(QStringLiteral("TTYPE")).AsShort());
    loaded.VWType = static_cast<TVWaterType>(opt->FieldByName(QStringLiteral("VWTYPE")).AsShort());
    loaded.fTruncall = static_cast<uint8_t>(opt->FieldByName(QStringLiteral("FTRUNC")).AsShort());
    loaded.Lang = opt->FieldByName(QStringLiteral("LANG")).AsString();
  }
  opt.Close();
  // Assigned after the whole row has been read, so an exception on the way leaves the old options
  // complete.
  Opt = loaded;

  SelectCursor info = db.Select(QStringLiteral("SELECT * FROM ZRV2INFO;"));
  TZRV2Opt reading;
  if (!info->Eof()) {
    auto shortOf = [&info](const char *column) { return info->FieldByName(QLatin1String(column)).AsShort(); };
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
    reading.AfterRead = info->FieldByName(QStringLiteral("AFTERREAD")).AsTrimString();
    // A NULL keeps the default of 10 minutes set by the struct, so it is told apart from a stored
    // 0.
    const TIBField tolerance = info->FieldByName(QStringLiteral("CLOCKTOLERANCE"));
    if (!tolerance.IsNull())
      reading.ClockTolerance = tolerance.AsInteger();
  }
  info.Close();
  ZRV2Opt = reading;
  // A reload also replaces whatever was set in ZRV2ReadOpt alone.
  ZRV2ReadOpt = reading;
  UpdateNumberFormat();
}

namespace {

// "COLUMN = value" assignments of the columns whose value changed.
class ChangedColumns {
public:
  void number(const char *column, int was, int now) {
    if (was != now)
      m_set << QLatin1String(column) % QStringLiteral(" = ") % QString::number(now);
  }
  void text(const char *column, const QString &was, const QString &now) {
    if (was != now)
      m_set << QLatin1String(column) % QStringLiteral(" = ") % SqlQuote(now);
  }
  // Only the bits that changed: another program may have changed the others.
  void bits(const char *column, int was, int now) {
    // XOR finds the changed bits; the SQL clears just those in the stored value and puts in their
    // new state. From 3 to 5 the changed bits are 6, the mask is 249 and the new bits are 4: if
    // the column meanwhile holds 2, the result is (2 and 249) or 4, which is 4, so bit 1, removed
    // by the other program, stays removed. A NULL counts as 0. The 0xFF limits this to values of
    // eight bits, such as Reads.
    const int changed = was ^ now;
    if (changed)
      m_set << QLatin1String(column) % QStringLiteral(" = BIN_OR(BIN_AND(COALESCE(") % QLatin1String(column) %
                   QStringLiteral(", 0), ") % QString::number(~changed & 0xFF) % QStringLiteral("), ") %
                   QString::number(now & changed) % QLatin1Char(')');
  }
  // Composed by concatenation: a quoted text may itself contain %-markers.
  void update(TCounterDB &db, const char *table) const {
    // Without changes nothing is sent, as an UPDATE with an empty SET list would be a syntax
    // error. There is no WHERE clause: the assignments apply to every row of the table.
    if (!m_set.isEmpty())
      db.UpdateIBQuery(QStringLiteral("UPDATE ") % QLatin1String(table) % QStringLiteral(" SET ") %
                       m_set.join(QStringLiteral(", ")) % QLatin1Char(';'));
  }

private:
  QStringList m_set;
};

} // namespace

void SaveChangedOptions(TCounterDB &db, const TOpt &base, const TOpt &edited, const TZRV2Opt &baseReading,
                        const TZRV2Opt &editedReading) {
  // The calls below only collect assignments; the database is first touched by the two update
  // calls at the end.
  ChangedColumns opt;
  opt.number("WTYPE", base.WType, edited.WType);
  opt.number("TTYPE", base.TType, edited.TType);
  opt.number("VWTYPE", base.VWType, edited.VWType);
  opt.number("FTRUNC", base.fTruncall, edited.fTruncall);
  opt.text("LANG", base.Lang, edited.Lang);
  ChangedColumns info;
  info.bits("READS", baseReading.Reads, editedReading.Reads);
  info.text("COMPORT", baseReading.COMPort, editedReading.COMPort);
  info.number("PARITY", baseReading.parity, editedReading.parity);
  info.number("DATABITS", baseReading.DataBits, editedReading.DataBits);
  info.number("STOPBITS", baseReading.StopBits, editedReading.StopBits);
  info.number("BAUDRATE", baseReading.BoudRate, editedReading.BoudRate);
  info.number("DTR", baseReading.DTR, editedReading.DTR);
  info.number("RTS", baseReading.RTS, editedReading.RTS);
  info.number("DAYLIMIT", baseReading.DayLimit, editedReading.DayLimit);
  info.number("HOURLIMIT", baseReading.HourLimit, editedReading.HourLimit);
  // The new text is cut to the column's length before it is compared, so an overlong one still
  // fits, and an edit beyond character 1000 counts as no change.
  info.text("AFTERREAD", baseReading.AfterRead, editedReading.AfterRead.left(kAfterReadLength));
  info.number("CLOCKTOLERANCE", baseReading.ClockTolerance, editedReading.ClockTolerance);
  opt.update(db, "OPT");
  info.update(db, "ZRV2INFO");
}

// Opt.Lang keeps its old value until the options are loaded again or the caller sets it.
void SaveLanguage(TCounterDB &db, const QString &language) {
  db.UpdateIBQuery(QStringLiteral("UPDATE OPT SET LANG = ") % SqlQuote(language) % QLatin1Char(';'));
}

void UpdateNumberFormat() {
  // With fTruncall 2, RoundDigits is -2 and FloatFormat "#,##0.00"; with 0 they are 0 and "#,##0",
  // without a decimal point. The format is rebuilt from its base each time, so repeated calls do
  // not pile up zeros. Call this after any change of Opt.fTruncall.
  RoundDigits = -int32_t(Opt.fTruncall);
  FloatFormat = QStringLiteral("#,##0");
  if (Opt.fTruncall > 0)
    FloatFormat += QLatin1Char('.') + QString(Opt.fTruncall, QLatin1Char('0'));
}
