#pragma once
// Output for other programs (--format csv|json): the same text under every locale, numbers with
// '.' decimals and no grouping, times in ISO 8601, one JSON document per run.

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

enum class OutputFormat { Table, Csv, Json };

// The format a --format value names; nullopt for a word the command does not write (CSV only
// where `csv` is set).
std::optional<OutputFormat> ParseOutputFormat(const QString &value, bool csv);
// Why a --format value was refused, naming the formats the command writes.
QString OutputFormatProblem(const QString &value, bool csv);

// Takes "--format table|json" out of `args` for the commands that write no CSV; returns what is
// wrong with it, or an empty text.
QString TakeFormatOption(QStringList &args, OutputFormat &format);

// A number rounded to the configured decimals (as the tables show it), and as plain text (the
// Append form adds that text to `text`, for output written a row at a time).
double MachineNumber(double value);
QString MachineNumberText(double value);
void AppendMachineNumber(QByteArray &text, double value);
// "2026-03-03T14:00:00": a meter's clock says no zone, so its stamps are written without one.
QString MachineTime(const QDateTime &time);
void AppendMachineTime(QByteArray &text, const QDateTime &time);
// "2026-03-10T12:00:00+03:00": a time this machine's clock took (a last read, a report's making),
// its date and time read in the local zone, with that zone's offset then; never "Z".
QString MachineLocalTime(const QDateTime &time);
// MachineTime or MachineLocalTime, or null for a time that was never set.
QJsonValue MachineTimeOrNull(const QDateTime &time, const QDateTime &never);
QJsonValue MachineLocalTimeOrNull(const QDateTime &time, const QDateTime &never);

// A CSV field, quoted when it holds the separator, a quote or a line break.
QString CsvField(const QString &text);
// The unit of a column's unit code as other programs read it, the same in every language: GJ,
// MWh, Gcal, m3, t, h or d, kW, m3/h, t/h, C, kPa; empty for a column without a unit.
QString MachineUnit(uint8_t unitCode, uint8_t energyUnit);
// The energy unit alone: MWh, Gcal, GJ, or empty when none is set.
QString MachineEnergyUnit(uint8_t energyUnit);

// Writes `document` (an object or array) to stdout.
void PrintJson(const QJsonValue &document);
// Flat objects (members of no deeper objects or arrays) of one set of keys, written as PrintJson
// would write them at `level` within an indented document, from the first brace to the last. For
// documents written a part at a time: the keys' text is made once for all the objects. An object
// is written as key(json, 0), its value, key(json, 1), its value, ... close(json); the keys are
// given in the order a QJsonObject keeps them.
class IndentedJsonObjects {
public:
  IndentedJsonObjects(const QStringList &keys, int level);
  // Ends the value before (or opens the object) and writes member `index`'s key, up to its value.
  void key(QByteArray &json, qsizetype index) const { json += m_keys[index]; }
  void close(QByteArray &json) const { json += m_keys.isEmpty() ? m_empty : m_close; }

private:
  QList<QByteArray> m_keys;
  QByteArray m_close, m_empty;
};

// Values as the document writer writes them: a string with its escapes, a number made from a
// double (whole ones up to 2^53 as integers), and any value of a flat object.
void AppendJsonString(QByteArray &json, QStringView text);
void AppendJsonNumber(QByteArray &json, double number);
// MachineNumber(value) as AppendJsonNumber writes it.
void AppendJsonMachineNumber(QByteArray &json, double value);
void AppendJsonValue(QByteArray &json, const QJsonValue &value);
