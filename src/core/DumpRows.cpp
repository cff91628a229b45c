/*
 * Builds the SQL for stored dumps and their summaries and runs it through the TCounterDB the
 * caller passes in. A dump is addressed by collector and BID: NextDumpNumber yields the BID,
 * InsertDump stores under it, and the summary functions use the same pair. FindStoredDump lets a
 * caller recognise bytes already stored.
 */
#include "DumpRows.h"

#include "SqlText.h"
#include "TCounterDB.h"

#include <QBuffer>
#include <QStringBuilder>

int64_t NextDumpNumber(TCounterDB &db, int64_t collectorId) {
  // There is no filter on TYPE, so the new number lies above the collector's rows of every type.
  SelectCursor q = db.Select(QStringLiteral("SELECT BIGDATA.BID FROM BIGDATA WHERE BIGDATA.CID=") %
                             SqlNumber(collectorId) % QStringLiteral(" ORDER BY BIGDATA.BID DESC;"));
  // The first row holds the highest BID: 7 gives 8, and an empty result gives 0 + 1 = 1.
  const int64_t bid = (q->Eof() ? 0 : q->FieldByName(QStringLiteral("BID")).AsInt64()) + 1;
  q.Close();
  return bid;
}

void InsertDump(TCounterDB &db, int64_t collectorId, int64_t bid, const QString &allInfo, const QByteArray &bytes) {
  // Row and bytes in one statement: a dump is never stored without its bytes.
  QByteArray copy = bytes;
  // QBuffer takes a pointer to a non-const array and does not own it, so the local copy must
  // outlive the buffer.
  QBuffer blob(&copy);
  blob.open(QIODevice::ReadOnly);
  db.UpdateIBQueryParam(QStringLiteral("INSERT INTO BIGDATA (CID, TYPE, BID, ALLINFO, BDATA) VALUES (") %
                            SqlNumber(collectorId) % QStringLiteral(", 2, ") % SqlNumber(bid) % QStringLiteral(", ") %
                            SqlQuote(allInfo) % QStringLiteral(", :PARAM);"),
                        blob);
}

int64_t FindStoredDump(TCounterDB &db, int64_t collectorId, const QByteArray &bytes) {
  // Only dumps of the same length are fetched and compared.
  SelectCursor q = db.Select(QStringLiteral("SELECT BIGDATA.BID, BIGDATA.BDATA FROM BIGDATA WHERE BIGDATA.CID=") %
                             SqlNumber(collectorId) %
                             QStringLiteral(" AND BIGDATA.TYPE=2 AND OCTET_LENGTH(BIGDATA.BDATA)=") %
                             SqlNumber(bytes.size()) % QStringLiteral(" ORDER BY BIGDATA.BID;"));
  int64_t bid = 0;
  // Zero doubles as "not found yet", which works because numbering starts at 1. The lowest
  // matching BID wins.
  for (; !q->Eof() && bid == 0; q->Next())
    if (q->FieldByName(QStringLiteral("BDATA")).AsBytes() == bytes)
      bid = q->FieldByName(QStringLiteral("BID")).AsInt64();
  q.Close();
  return bid;
}

void InsertDumpSummary(TCounterDB &db, int64_t collectorId, int64_t bid, const QString &summary) {
  db.UpdateIBQuery(QStringLiteral("INSERT INTO CLINFO (CID, BID, ALLINFO) VALUES (") % SqlNumber(collectorId) %
                   QStringLiteral(", ") % SqlNumber(bid) % QStringLiteral(", ") % SqlQuote(summary) %
                   QStringLiteral(");"));
}

void DeleteDumpSummaries(TCounterDB &db, int64_t collectorId, int64_t bid) {
  db.UpdateIBQuery(QStringLiteral("DELETE FROM CLINFO WHERE CLINFO.CID=") % SqlNumber(collectorId) %
                   QStringLiteral(" AND CLINFO.BID=") % SqlNumber(bid) % QStringLiteral(";"));
}
