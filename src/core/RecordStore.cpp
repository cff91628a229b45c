#include "RecordStore.h"

#include "ColumnModel.h"
#include "DatabaseError.h"
#include "LanguageText.h"
#include "SerialNumber.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLogThread.h"

#include <QStringBuilder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

namespace {

// The meter takes the device's number (at most 10 characters) and address.
void adoptIdentity(TCounterDB &db, TCounterData &meter, const TZRV2KRealRec &record) {
  meter.number = record.Number.text().left(10);
  meter.address = record.Address;
  BookkeepingUpdate([&] { UpdateNumberAddress(db, meter); });
}

void checkNumber(TCounterDB &db, TCounterData &meter, const TZRV2KRealRec &record) {
  bool isInteger = false;
  const qlonglong stored = meter.number.text().toLongLong(&isInteger);
  if (!isInteger)
    throw StoreError(LanguageManager()
                         .Get(QStringLiteral("cwBadNumber"),
                              QStringLiteral("Номер прибора \"%1\" счетчика \"%2\" (ID %3) в Базе Данных "
                                             "не является целым числом; исправьте его в параметрах прибора."))
                         .arg(meter.number.text(), meter.name, QString::number(meter.ID)));
  if (stored == 0) {
    adoptIdentity(db, meter, record);
  } else if (!SameSerialNumber(meter.number.text(), record.Number.text())) {
    LogAdd(Lang("cwUnitNumber", "Номер прибора") % QStringLiteral(" [") % record.Number.text() % QStringLiteral("] ") %
           Lang("cwElseNumber", "не совпадает с номером в Базе Данных") % QStringLiteral(" [") % meter.number.text() %
           QStringLiteral("]."));
    adoptIdentity(db, meter, record);
  }
}

// Catalogue field k for the insert: the literal the statement text has always carried, and the
// same value to bind to a prepared statement.
struct StoredValue {
  QString literal;
  QVariant bound;
};

// Inside this range the database reads a literal of up to 15 digits as the nearest double, the
// value the literal's text parses to here (its scale stays within the exact powers of ten);
// beyond it the database's reading may differ in the last bit or fail, so such a value goes in as
// a literal.
bool bindsAsItsLiteral(double value) {
  const double size = std::fabs(value);
  return size == 0 || (size >= 1e-8 && size < 1e20);
}

// The nearest double to the number the literal writes (as the database reads it).
double literalValue(const QString &literal) {
  char text[40];
  const qsizetype length = std::min<qsizetype>(literal.size(), qsizetype(sizeof text));
  for (qsizetype k = 0; k < length; ++k)
    text[k] = literal[k].toLatin1();
  double value = 0;
  std::from_chars(text, text + length, value);
  return value;
}

StoredValue storedValue(const TZRV2KRealRec &record, int k, double divisor) {
  return std::visit(
      [&](auto member) -> StoredValue {
        const auto &value = record.*member;
        using Field = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, QDateTime>) {
          return {SqlDateTime(value), SqlDateTimeValue(value)};
        } else if constexpr (std::is_same_v<Field, double>) {
          const QString literal = FloatToSqlText(value / divisor);
          const double parsed = literalValue(literal);
          // A literal zero is read as +0 whatever its sign.
          return {literal, bindsAsItsLiteral(parsed) ? QVariant(parsed == 0 ? 0.0 : parsed) : QVariant()};
        } else {
          return {QString::number(value), QVariant(qlonglong(value))};
        }
      },
      FieldCatalogue[size_t(k)].field);
}

} // namespace

QString StoreTableName(uint16_t tableType) {
  const std::string_view name = ReadingTableName(tableType == tblDays || tableType == tblHours ? tableType
                                                                                               : uint16_t(tblCurrent));
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString FloatToSqlText(double value) {
  return QString::number(value, 'g', 15);
}

void AdoptEnergyUnit(TCounterDB &db, TCounterData &meter, uint64_t mask, std::span<const uint8_t, FieldCount> unitCodes,
                     uint8_t medium) {
  if (meter.EType != etNone)
    return;
  meter.EType = EnergyUnitOf(mask, unitCodes, medium);
  if (meter.EType == etNone)
    return;
  BookkeepingUpdate([&] {
    db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.ETYPE=") % SqlNumber(meter.EType) %
                     QStringLiteral(" WHERE COUNTER.ID=") % SqlNumber(meter.ID) % QStringLiteral(";"));
  });
}

bool BookkeepingUpdate(const std::function<void()> &update) {
  try {
    update();
    return true;
  } catch (const DatabaseError &error) {
    LogAdd(LanguageManager()
               .Get(QStringLiteral("cwBookkeepingFailed"),
                    QStringLiteral("Не удалось обновить запись счетчика в Базе Данных (%1); показания сохраняются."))
               .arg(error.message()));
    return false;
  }
}

TRecordLookup LookUpRecord(TCounterDB &db, int64_t meterId, uint16_t tableType, const QDateTime &stamp) {
  const QString table = StoreTableName(tableType);
  SelectCursor q = db.Select(QStringLiteral("select (select first 1 ") % table % QStringLiteral(".CID from ") % table %
                                 QStringLiteral(" WHERE ") % table % QStringLiteral(".CID=COUNTER.ID AND ") % table %
                                 QStringLiteral(".DT=?) from COUNTER where COUNTER.ID=?;"),
                             {SqlDateTimeValue(stamp), qlonglong(meterId)});
  const TRecordLookup found = q->Eof()               ? TRecordLookup::MeterMissing
                              : q->Field(0).IsNull() ? TRecordLookup::NotStored
                                                     : TRecordLookup::Stored;
  q.Close();
  return found;
}

namespace {

bool meterRowFound(TCounterDB &db, int64_t meterId, bool locked) {
  SelectCursor q = db.Select(QStringLiteral("select COUNTER.ID from COUNTER where COUNTER.ID=?") %
                                 (locked ? QStringLiteral(" with lock;") : QStringLiteral(";")),
                             {qlonglong(meterId)});
  const bool found = !q->Eof();
  q.Close();
  return found;
}

} // namespace

// Locking the row waits for a deletion that has already removed it and not yet committed; a
// deletion that comes later conflicts with the lock and runs again from the start.
bool MeterExists(TCounterDB &db, int64_t meterId) {
  try {
    return meterRowFound(db, meterId, true);
  } catch (const DatabaseError &) {
    // The row was changed or deleted by another connection while the lock waited: a new
    // transaction sees how that ended.
    return meterRowFound(db, meterId, false);
  }
}

QString MeterDeletedText() {
  return LanguageManager().Get(QStringLiteral("cwMeterDeleted"),
                               QStringLiteral("прибор удалён из Базы Данных во время чтения"));
}

void UpdateLastRead(TCounterDB &db, int64_t meterId, const QDateTime &time) {
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.LASTREAD=") % SqlDateTime(time) %
                   QStringLiteral("WHERE COUNTER.ID=") % SqlNumber(meterId));
}

void UpdateNumberAddress(TCounterDB &db, const TCounterData &meter) {
  db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET COUNTER.NUMBER=") % SqlQuote(meter.number) %
                   QStringLiteral(", COUNTER.ADDRESS=") % SqlNumber(meter.address) %
                   QStringLiteral(" WHERE COUNTER.ID=") % SqlNumber(meter.ID) % QStringLiteral(";"));
  LogAdd(Lang("cwUnitDef", "Определение адреса и номера прибора:") % Lang("cwAddress", " адрес") %
         QStringLiteral(" = [") % QString::number(meter.address) % QStringLiteral("], ") % Lang("cwNumber", "номер") %
         QStringLiteral(" = [") % meter.number.text() % QStringLiteral("]."));
}

bool StoreRecord(TCounterDB &db, TCounterData &meter, const TZRV2KRealRec &record, uint16_t tableType,
                 std::span<const uint8_t, FieldCount> unitCodes, const TFieldInfoCollection &columns, uint64_t mask,
                 bool *inserted) {
  if (inserted)
    *inserted = false;
  switch (LookUpRecord(db, meter.ID, tableType, record.DandT)) {
  case TRecordLookup::MeterMissing: throw StoreError(MeterDeletedText());
  case TRecordLookup::Stored: return true;
  case TRecordLookup::NotStored: break;
  }
  const QString table = StoreTableName(tableType);
  if (tableType != tblDays && tableType != tblHours) {
    const QDateTime now = QDateTime::currentDateTime();
    if (BookkeepingUpdate([&] { UpdateLastRead(db, meter.ID, now); }))
      meter.LastRead = QDateTime(now.date(), now.time(), Qt::UTC);
    checkNumber(db, meter, record);
  }
  if (!record.DandT.isValid())
    return true;

  QString names = QStringLiteral("INSERT INTO ") % table % QStringLiteral(" (CID");
  QString literals = QStringLiteral(" VALUES (") % SqlNumber(meter.ID);
  QString parameters = QStringLiteral(" VALUES (?");
  QVariantList bound{qlonglong(meter.ID)};
  bool bindable = true;
  bool stamped = false;
  for (int k = 0; k < FieldCount; ++k) {
    const TFieldEntry &entry = FieldCatalogue[size_t(k)];
    // TSUM has no value; naming its column without one would break the whole insert.
    if ((mask & entry.mask) != entry.mask || entry.form == TValueForm::None)
      continue;
    const QString column = QString::fromLatin1(entry.column.data(), qsizetype(entry.column.size()));
    StoredValue value = storedValue(record, k, UnitDivisor(unitCodes[size_t(k)], true));
    literals += QLatin1Char(',') + value.literal;
    parameters += QStringLiteral(",?");
    bindable = bindable && value.bound.isValid();
    bound << std::move(value.bound);
    stamped = stamped || k == 0;
    names += QLatin1Char(',') + column;
    if (columns.IsEmpty())
      InsertStoredColumn(db, meter.ID, tableType, k, unitCodes[size_t(k)]);
  }
  if (!stamped)
    return false;
  // One prepared statement per table and field set serves every record of a batch.
  if (bindable)
    db.UpdatePrepared(names % QStringLiteral(")") % parameters % QStringLiteral(");"), bound);
  else
    db.UpdateIBQuery(names % QStringLiteral(")") % literals % QStringLiteral(");"));
  if (inserted)
    *inserted = true;
  return true;
}
