#pragma once
// A meter's named rows in CPARAM (CID, PNAME, PVALUE): how the last read ended, the archives a read
// left unfinished, the exchange settings. Each owner names its rows; this writes them.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

// The statements that replace the meter's rows of these names in one step (run them with
// UpdateAllOrNothing): every row of a listed name goes, and a row comes back for each name with a
// value (an empty text is a value; nullopt leaves no row).
using MeterParameterRow = std::pair<QString, std::optional<QString>>;
QStringList ReplaceMeterParameterStatements(int64_t meterId, const QList<MeterParameterRow> &rows);
