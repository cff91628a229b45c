/*
 * Builds, without running it, the SQL that swaps a meter's parameter rows: one DELETE for all the
 * names, then an INSERT for each name that has a value.
 */
#include "MeterParameterRows.h"

#include "SqlText.h"

#include <QStringBuilder>

QStringList ReplaceMeterParameterStatements(int64_t meterId, const QList<MeterParameterRow> &rows) {
  QStringList names;
  for (const MeterParameterRow &row : rows)
    names << SqlQuote(row.first);
  // The delete has to come first, or it would take the new rows too. At least one row is needed:
  // an empty list would give "IN ()", which is not valid SQL.
  QStringList statements{QStringLiteral("DELETE FROM CPARAM WHERE CPARAM.CID=") % SqlNumber(meterId) %
                         QStringLiteral(" and CPARAM.PNAME IN (") % names.join(QStringLiteral(", ")) %
                         QStringLiteral(");")};
  for (const auto &[name, value] : rows)
    if (value)
      statements << QStringLiteral("INSERT INTO CPARAM (CID, PNAME, PVALUE) VALUES (") % SqlNumber(meterId) %
                        QStringLiteral(", ") % SqlQuote(name) % QStringLiteral(", ") % SqlQuote(*value) %
                        QStringLiteral(");");
  return statements;
}
