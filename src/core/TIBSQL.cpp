#include "TIBSQL.h"

#include "DatabaseError.h"
#include "ServerMessage.h"

QDateTime ZeroDateTime() {
  return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

TIBSQL::TIBSQL(QSqlQuery &&query) : m_owned(std::move(query)), m_query(*m_owned), m_record(m_query.record()) {
  fetch();
}

TIBSQL::TIBSQL(QSqlQuery &prepared) : m_query(prepared), m_record(m_query.record()) {
  fetch();
}

void TIBSQL::Next() {
  if (!m_eof)
    fetch();
}

void TIBSQL::fetch() {
  m_eof = !m_query.next();
  // The statement ran without error, so an error now is the fetch's own.
  if (m_eof && m_query.lastError().isValid())
    throw DatabaseError(ServerMessage(m_query.lastError()));
}

int TIBSQL::FieldIndex(const QString &name) const {
  return m_record.indexOf(name);
}

int TIBSQL::FieldCount() const {
  return m_record.count();
}

TIBField TIBSQL::FieldByName(const QString &name) const {
  const int index = FieldIndex(name);
  if (index < 0)
    throw DatabaseError(QStringLiteral("Column unknown: %1").arg(name));
  return TIBField(*this, index);
}

QVariant TIBField::value() const {
  if (m_cursor.m_eof)
    return {};
  return m_cursor.m_query.value(m_index);
}

bool TIBField::IsNull() const {
  return value().isNull();
}
namespace {

// The driver's integer columns read straight from the variant: pages read a number or two for
// every row, and the general conversion goes through the meta-type system for each. Other types
// (numeric texts, doubles) take that conversion as before.
std::optional<int64_t> storedInteger(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::Short: return *static_cast<const short *>(v.constData());
  case QMetaType::Int: return *static_cast<const int *>(v.constData());
  case QMetaType::LongLong: return *static_cast<const qlonglong *>(v.constData());
  default: return std::nullopt;
  }
}

} // namespace

int16_t TIBField::AsShort() const {
  const QVariant v = value();
  const std::optional<int64_t> stored = storedInteger(v);
  return static_cast<int16_t>(stored ? *stored : v.toInt());
}
int32_t TIBField::AsInteger() const {
  const QVariant v = value();
  const std::optional<int64_t> stored = storedInteger(v);
  return static_cast<int32_t>(stored ? *stored : v.toLongLong());
}
int64_t TIBField::AsInt64() const {
  const QVariant v = value();
  const std::optional<int64_t> stored = storedInteger(v);
  return stored ? *stored : v.toLongLong();
}
double TIBField::AsDouble() const {
  const QVariant v = value();
  if (v.typeId() == QMetaType::Double)
    return *static_cast<const double *>(v.constData());
  const std::optional<int64_t> stored = storedInteger(v);
  return stored ? double(*stored) : v.toDouble();
}
QString TIBField::AsString() const {
  return value().toString();
}
QString TIBField::AsTrimString() const {
  return value().toString().trimmed();
}
QByteArray TIBField::AsBytes() const {
  return value().toByteArray();
}

QDateTime TIBField::AsDateTime() const {
  const QVariant v = value();
  if (v.isNull())
    return ZeroDateTime();
  if (v.typeId() == QMetaType::QDateTime) {
    // The driver may hand back a wall-clock time that does not exist in the local zone as an
    // invalid value; its date and time still hold what was stored.
    const QDateTime local = v.toDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
  }
  if (v.typeId() == QMetaType::QDate)
    return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
  const QDateTime parsed = QDateTime::fromString(v.toString(), Qt::ISODate);
  return parsed.isValid() ? QDateTime(parsed.date(), parsed.time(), Qt::UTC) : ZeroDateTime();
}
