/*
 * Keeps a meter's answer wait and echo handling as named text rows, and converts them between
 * stored text, typed text, list labels and values. Loading starts from the defaults and takes over
 * what the rows say; storing goes through replaceRow, where a default arrives as an empty text and
 * so ends up as no row. One table ties each echo mode to its stored word and its label, and the
 * echo conversions search it in both directions.
 */
#include "MeterExchange.h"

#include "MeterParameterRows.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TIBSQL.h"
#include "TLanguageManager.h"

#include <QStringBuilder>
#include <QStringList>
#include <array>

namespace {

const QString TimeoutName = QStringLiteral("ANSWERTIMEOUT");
const QString EchoName = QStringLiteral("ECHO");

struct EchoText {
  TEchoMode mode;
  const char *word;
  const char *labelKey;
  const char *label;
};
// The words are what the database holds: if one were changed, rows stored with the old word would
// no longer match and would load as Auto.
const std::array<EchoText, 3> kEchoTexts = {{
    {TEchoMode::Auto, "auto", "mfEchoAuto", "определять"},
    {TEchoMode::On, "on", "mfEchoOn", "всегда отбрасывать"},
    {TEchoMode::Off, "off", "mfEchoOff", "не отбрасывать"},
}};

// Replaces the meter's row `name` by `value`; an empty value leaves none.
void replaceRow(TCounterDB &db, int64_t meterId, const QString &name, const QString &value) {
  db.UpdateAllOrNothing(
      ReplaceMeterParameterStatements(meterId, {{name, value.isEmpty() ? std::nullopt : std::optional(value)}}));
}

} // namespace

TMeterExchange LoadMeterExchange(TCounterDB &db, int64_t meterId) {
  TMeterExchange exchange;
  SelectCursor q = db.Select(QStringLiteral("SELECT CPARAM.PNAME, CPARAM.PVALUE FROM CPARAM WHERE CPARAM.CID=") %
                             QString::number(meterId) % QStringLiteral(" and CPARAM.PNAME IN (") %
                             SqlQuote(TimeoutName) % QStringLiteral(", ") % SqlQuote(EchoName) % QStringLiteral(");"));
  // A value that does not read back (edited by hand) leaves the default.
  for (; !q->Eof(); q->Next()) {
    const QString value = q->Field(1).AsTrimString();
    // The select asks for these two names only, so a row that is not the time-out is taken for the
    // echo mode. A third name in the select would need its own branch here.
    if (q->Field(0).AsTrimString() == TimeoutName)
      exchange.answerTimeoutMs = ParseAnswerTimeout(value).value_or(0);
    else
      exchange.echo = EchoModeFromWord(value).value_or(TEchoMode::Auto);
  }
  q.Close();
  return exchange;
}

// Expects a value that ParseAnswerTimeout accepts, since loading turns one outside its range back
// into 0. Negative values count as the default, like 0.
void StoreAnswerTimeout(TCounterDB &db, int64_t meterId, int milliseconds) {
  replaceRow(db, meterId, TimeoutName, milliseconds > 0 ? QString::number(milliseconds) : QString());
}

void StoreEchoMode(TCounterDB &db, int64_t meterId, TEchoMode mode) {
  replaceRow(db, meterId, EchoName, mode == TEchoMode::Auto ? QString() : EchoModeWord(mode));
}

std::optional<int> ParseAnswerTimeout(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return 0;
  bool ok = false;
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  // Both bounds are allowed: "100" gives 100, while "99", "60001" and "-5" give nothing. The range
  // test also guarantees that the value fits the int returned below.
  if (!ok || (value != 0 && (value < MinAnswerTimeoutMs || value > MaxAnswerTimeoutMs)))
    return std::nullopt;
  return int(value);
}

std::optional<TEchoMode> EchoModeFromWord(const QString &word) {
  for (const EchoText &text : kEchoTexts)
    if (word.trimmed().compare(QLatin1String(text.word), Qt::CaseInsensitive) == 0)
      return text.mode;
  return std::nullopt;
}

QString EchoModeWord(TEchoMode mode) {
  for (const EchoText &text : kEchoTexts)
    if (text.mode == mode)
      return QLatin1String(text.word);
  return {};
}

QString EchoModeLabel(TEchoMode mode) {
  for (const EchoText &text : kEchoTexts)
    if (text.mode == mode)
      return LanguageManager().Get(QLatin1String(text.labelKey), QString::fromUtf8(text.label));
  return {};
}

// Compares with the labels of the language in use now, so a label fetched before a language switch
// may no longer be recognised.
TEchoMode EchoModeFromLabel(const QString &label) {
  for (const EchoText &text : kEchoTexts)
    if (label == EchoModeLabel(text.mode))
      return text.mode;
  return TEchoMode::Auto;
}
