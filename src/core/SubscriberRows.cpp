/*
 * Loads, saves and creates the subscriber row of a meter. All three run over the SubscriberFields
 * table, which pairs a column and its length with a TSubscriber member, so one entry there reaches
 * the read, the write and the CREATE TABLE alike. A table that already exists is left as it is, so
 * a new entry needs its column added there separately.
 */
#include "SubscriberRows.h"

#include "SqlText.h"
#include "TCounterDB.h"

#include <QStringBuilder>

const std::array<TSubscriberField, 8> SubscriberFields = {{
    {"NAME", 200, &TSubscriber::Name},
    {"ADRESS", 200, &TSubscriber::Adress},
    {"PHONE", 50, &TSubscriber::Phone},
    {"DOGOVOR", 100, &TSubscriber::RashodDogovor},
    {"RASHODMIN", 50, &TSubscriber::RashodMin},
    {"RASHODMAX", 50, &TSubscriber::RashodMax},
    {"CANAL1", 100, &TSubscriber::OneCanalName},
    {"CANAL2", 100, &TSubscriber::TwoCanalName},
}};

TSubscriber LoadSubscriber(TCounterDB &db, int64_t meterId) {
  TSubscriber subscriber;
  SelectCursor q = db.Select(QStringLiteral("SELECT * FROM SUBSCRIBER WHERE SUBSCRIBER.CID=") %
                             QString::number(meterId) % QLatin1Char(';'));
  if (!q->Eof())
    for (const TSubscriberField &field : SubscriberFields)
      subscriber.*field.member = q->FieldByName(QLatin1String(field.column)).AsTrimString();
  q.Close();
  return subscriber;
}

void SaveSubscriber(TCounterDB &db, int64_t meterId, const TSubscriber &subscriber) {
  QString columns = QStringLiteral("CID");
  QString values = QString::number(meterId);
  for (const TSubscriberField &field : SubscriberFields) {
    columns += QLatin1Char(',') + QLatin1String(field.column);
    // Name and value are appended in the same pass, which keeps the two lists in step; SqlQuote
    // turns a'b into 'a''b'.
    values += QLatin1Char(',') + SqlQuote(subscriber.*field.member);
  }
  // MATCHING (CID) updates the meter's row or inserts it when there is none, so repeated saves
  // leave one row.
  db.UpdateIBQuery(QStringLiteral("UPDATE OR INSERT INTO SUBSCRIBER (") % columns % QStringLiteral(") VALUES (") %
                   values % QStringLiteral(") MATCHING (CID);"));
}

void EnsureSubscriberTable(TCounterDB &db) {
  // Firebird keeps unquoted names in upper case, so the literal must be upper case too.
  SelectCursor q = db.Select(
      QStringLiteral("SELECT 1 AS PRESENT FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SUBSCRIBER';"));
  const bool present = !q->Eof();
  q.Close();
  if (present)
    return;
  QString columns;
  for (const TSubscriberField &field : SubscriberFields)
    columns += QStringLiteral(", ") % QLatin1String(field.column) % QStringLiteral(" VARCHAR(") %
               QString::number(field.maxLength) % QLatin1Char(')');
  db.UpdateIBQuery(QStringLiteral("CREATE TABLE SUBSCRIBER (CID BIGINT NOT NULL PRIMARY KEY") % columns %
                   QStringLiteral(");"));
}
