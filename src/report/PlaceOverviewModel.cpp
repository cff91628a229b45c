/*
 * Holds computed rows and answers the view's requests for them, one cell and role at a time. Clear
 * fixes the reference time and the overdue limit, then Append adds finished rows one by one.
 * data() sends each role to its own function, and those share the helpers that decide whether a
 * meter was read, has a channel or has stored days. Texts are built on request and not kept, so a
 * language change needs only Retranslate's signals. Channel columns are tied to ChannelNames by
 * position, so the list and the Column enum must change together.
 */
#include "PlaceOverviewModel.h"

#include "ColumnModel.h"
#include "Options.h"
#include "SqlText.h"
#include "TIBSQL.h"
#include "TLanguageManager.h"
#include "ValueFormat.h"

#include <QStringBuilder>
#include <algorithm>
#include <limits>

namespace {

// Looks the text up at every call, so the answer follows the current language; the Russian text is
// handed over as the default.
QString lang(const char *key, const char *russian) {
  return LanguageManager().Get(QLatin1String(key), QString::fromUtf8(russian));
}

// A meter never read has no serial number yet, only the placeholder 0.
QString numberOf(const TCounterData &meter) {
  // Sorting relies on this too: the empty string given for the placeholder converts to 0.
  const QString number = meter.number.text();
  return number == QLatin1String("0") ? QString() : number;
}

// As the tree tells it: the placeholder time of a meter never read is no reading.
bool everRead(const TCounterData &meter) {
  // Validity alone is not enough, because the placeholder is itself a date; the reading has to
  // fall on a later day than ZeroDateTime.
  return meter.LastRead.isValid() && meter.LastRead.date() > ZeroDateTime().date();
}

// Expects a channel column, since at() does not accept an index outside the list. ColFirstChannel
// is 9, so column 11 gives index 2, which is V1. A channel that is listed but not present gives
// null, just like one that is not listed. The pointer leads into the row and lasts only as long as
// the row's channels do.
const ChannelConsumption *channelOf(const PlaceOverviewRow &row, int column) {
  const QString &name = PlaceOverviewModel::ChannelNames().at(column - PlaceOverviewModel::ColFirstChannel);
  for (const ChannelConsumption &channel : row.consumption.channels)
    if (channel.name == name)
      return channel.present ? &channel : nullptr;
  return nullptr;
}

// A channel's consumption is known only over stored days.
const ChannelConsumption *countedChannel(const PlaceOverviewRow &row, int column) {
  return row.consumption.storedDays.isEmpty() ? nullptr : channelOf(row, column);
}

QString problemTexts(const QList<PeriodProblem> &problems) {
  QStringList texts;
  for (const PeriodProblem &problem : problems)
    texts << problem.text;
  return texts.join(QLatin1Char('\n'));
}

// The distinct flag tokens of the rows where a counter rolled over, restarted or went back.
QStringList counterFlags(const PlaceOverviewRow &row) {
  // One row's flag may hold several tokens, and flaggedRows keeps the whole flag. Tokens without a
  // colon are therefore dropped again here, and repeats from other rows are skipped.
  QStringList tokens;
  for (const FlaggedRow &flagged : row.consumption.flaggedRows)
    for (const QString &token : flagged.flag.split(QLatin1Char(' '), Qt::SkipEmptyParts))
      if (token.contains(QLatin1Char(':')) && !tokens.contains(token))
        tokens << token;
  return tokens;
}

} // namespace

const QStringList &PlaceOverviewModel::ChannelNames() {
  // The order is the column order and the seven entries match the 7 in ColLine. A name must equal
  // a ChannelConsumption::name, or its column stays empty.
  static const QStringList names = {QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("V1"),
                                    QStringLiteral("V2"), QStringLiteral("V3"), QStringLiteral("V4"),
                                    QStringLiteral("V5")};
  return names;
}

PlaceOverviewModel::PlaceOverviewModel(QObject *parent) : QAbstractTableModel(parent) {}

void PlaceOverviewModel::Clear(const QDateTime &now, int overdueDays) {
  beginResetModel();
  m_rows.clear();
  // One moment serves all rows until the next Clear, so rows appended later are judged overdue by
  // the same clock as the first. It is set inside the reset, before views ask again.
  m_now = now;
  m_overdueDays = overdueDays;
  endResetModel();
}

void PlaceOverviewModel::Append(PlaceOverviewRow row) {
  // The new row's index is the size before the insertion: with three rows present, row 3 is
  // announced. The announcement must come before push_back, as Qt requires of a model.
  const int at = int(m_rows.size());
  beginInsertRows({}, at, at);
  m_rows.push_back(std::move(row));
  endInsertRows();
}

bool PlaceOverviewModel::ChannelUsed(int column) const {
  // Uses channelOf and not countedChannel, so a meter that has the channel but no stored days
  // still counts as using it. The range test comes first because channelOf accepts channel columns
  // only.
  return column >= ColFirstChannel && column < ColLine &&
         std::any_of(m_rows.cbegin(), m_rows.cend(),
                     [column](const PlaceOverviewRow &row) { return channelOf(row, column); });
}

int PlaceOverviewModel::rowCount(const QModelIndex &parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : int(m_rows.size());
}

int PlaceOverviewModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColLine + 1;
}

void PlaceOverviewModel::Retranslate() {
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  // Without rows the last index would be row -1, which is invalid, so only the header is
  // announced. No roles are named, which tells views that all of them may have changed.
  if (!m_rows.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant PlaceOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
  case ColPath: return lang("ppColPath", "Место");
  case ColName: return lang("ppColName", "Прибор");
  case ColNumber: return lang("ppColNumber", "Номер");
  case ColLine: return lang("ppColLine", "Линия");
  case ColLastRead: return lang("ppColLastRead", "Данные от");
  case ColResult: return lang("ppColResult", "Чтение");
  case ColMissingDays: return lang("ppColMissingDays", "Без записи, сут.");
  case ColErrorWord: return lang("ppColErrorWord", "Ошибки");
  case ColCounterFlags: return lang("ppColCounterFlags", "Счётчики");
  case ColClock: return lang("ppColClock", "Часы");
  // Channel headers are the channel name after a "d", for example dV1 for column 11. value() gives
  // an empty string for a section outside the list, where at() would not be allowed.
  default: return QString(QLatin1Char('d') + ChannelNames().value(section - ColFirstChannel));
  }
}

QVariant PlaceOverviewModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const PlaceOverviewRow &row = m_rows[size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole: return text(row, index.column());
  case SortRole: return sortValue(row, index.column());
  case ExportRole: return exportValue(row, index.column());
  case MarkRole: return mark(row, index.column());
  case Qt::ToolTipRole: return toolTip(row, index.column());
  case MeterIdRole: return qint64(row.where.meter.ID);
  case Qt::TextAlignmentRole:
    return index.column() == ColNumber || index.column() == ColMissingDays ||
                   (index.column() >= ColFirstChannel && index.column() < ColLine)
               ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
               : QVariant();
  default: return {};
  }
}

TMeterMark PlaceOverviewModel::meterMark(const PlaceOverviewRow &row) const {
  // Computed anew at each request from the stored outcome and the time given to Clear, so result
  // text, colour and tooltip agree.
  return MeterMarkOf(row.where.meter, row.outcome, m_now, m_overdueDays);
}

QVariant PlaceOverviewModel::text(const PlaceOverviewRow &row, int column) const {
  const TCounterData &meter = row.where.meter;
  switch (column) {
  case ColPath: return row.where.placePath;
  case ColName: return meter.name;
  case ColNumber: return numberOf(meter);
  case ColLine: return MeterLineText(meter);
  case ColLastRead: return everRead(meter) ? DisplayDateTime(meter.LastRead) : QString();
  case ColResult:
    // Overdue has no case of its own: a read that succeeded long ago is still reported as
    // successful here, and its age is shown by the colour of the time column.
    switch (meterMark(row)) {
    case TMeterMark::NeverRead: return lang("ppNeverRead", "не читался");
    case TMeterMark::ReadFailed:
      return row.outcome.Reason.isEmpty() ? lang("ppReadFailed", "ошибка")
                                          : lang("ppReadFailedBecause", "ошибка: %1").arg(row.outcome.Reason);
    default: return lang("ppReadOk", "успешно");
    }
  case ColMissingDays: return QString::number(row.consumption.missingDays.size());
  case ColErrorWord:
    return row.ProblemsOf(QStringLiteral("error_word")).isEmpty() ? QString() : lang("ppErrorWordSet", "есть");
  case ColCounterFlags: return counterFlags(row).join(QLatin1Char(' '));
  case ColClock: {
    // A clock that ran ahead takes precedence over the measured offset, and the first such problem
    // supplies the date shown.
    const QList<PeriodProblem> ahead = row.ProblemsOf(QStringLiteral("clock_ahead"));
    if (!ahead.isEmpty())
      return lang("ppClockAhead", "спешат: %1")
          .arg(DisplayDateTime(QDateTime(ahead.first().date, QTime(0, 0), Qt::UTC)));
    if (!row.clockOffset)
      return QString();
    // Signed, so that a column sorted by it reads from the slowest clock to the fastest.
    return lang("ppClockOffset", "%1 мин")
        .arg(row.clockOffset->minutes > 0 ? QStringLiteral("+%1").arg(row.clockOffset->minutes)
                                          : QString::number(row.clockOffset->minutes));
  }
  default:
    // Every other column has its own case above, so only channel columns arrive here, as
    // countedChannel requires. Energy channels pass unit code 0 and rely on the meter's energy
    // type; the others pass their own code.
    if (const ChannelConsumption *channel = countedChannel(row, column))
      return QString(FormatRoundedValue(channel->consumption, Opt.fTruncall) %
                     UnitSuffix(channel->energy ? 0 : channel->unitCode, meter.EType).mid(1));
    return QString();
  }
}

// Each column keeps to one value type, so its rows can be compared with each other. Missing values
// become the lowest number of that type.
QVariant PlaceOverviewModel::sortValue(const PlaceOverviewRow &row, int column) const {
  switch (column) {
  // A number that is empty or not purely digits converts to 0 and sorts with the meters never
  // read.
  case ColNumber: return numberOf(row.where.meter).toLongLong();
  case ColLastRead: return everRead(row.where.meter) ? row.where.meter.LastRead.toMSecsSinceEpoch() : qint64(0);
  case ColMissingDays: return qint64(row.consumption.missingDays.size());
  case ColClock: return row.clockOffset ? row.clockOffset->minutes : std::numeric_limits<qint64>::min();
  default:
    if (column >= ColFirstChannel && column < ColLine) {
      const ChannelConsumption *channel = countedChannel(row, column);
      // Meters without the channel sort below every number.
      return channel ? channel->consumption : -std::numeric_limits<double>::infinity();
    }
    // Lower case makes the order of text columns independent of capitals.
    return text(row, column).toString().toLower();
  }
}

// Unlike the sort values, missing values are empty strings here, so no infinity or minimum integer
// reaches an export. Consumption goes out as the bare number, without the unit its text carries.
QVariant PlaceOverviewModel::exportValue(const PlaceOverviewRow &row, int column) const {
  switch (column) {
  case ColLastRead: return everRead(row.where.meter) ? QVariant(row.where.meter.LastRead) : QVariant(QString());
  case ColClock: return row.clockOffset ? QVariant(row.clockOffset->minutes) : QVariant(QString());
  case ColMissingDays: return qint64(row.consumption.missingDays.size());
  default:
    if (column >= ColFirstChannel && column < ColLine) {
      const ChannelConsumption *channel = countedChannel(row, column);
      return channel ? QVariant(channel->consumption) : QVariant(QString());
    }
    return text(row, column);
  }
}

QVariant PlaceOverviewModel::mark(const PlaceOverviewRow &row, int column) const {
  // An invalid QVariant means no mark; the enum travels as an int.
  const auto markIf = [](bool problem, TMeterMark mark) { return problem ? QVariant(int(mark)) : QVariant(); };
  switch (column) {
  // The read's result is coloured when it failed, its time when it is too old; never read, both.
  case ColLastRead: {
    // A meter has a single mark at a time, so a failed read leaves this cell uncoloured and
    // colours only the result.
    const TMeterMark mark = meterMark(row);
    return markIf(mark == TMeterMark::Overdue || mark == TMeterMark::NeverRead, mark);
  }
  case ColResult: {
    const TMeterMark mark = meterMark(row);
    return markIf(mark == TMeterMark::ReadFailed || mark == TMeterMark::NeverRead, mark);
  }
  case ColMissingDays: return markIf(!row.consumption.missingDays.isEmpty(), TMeterMark::Overdue);
  case ColErrorWord: return markIf(!row.ProblemsOf(QStringLiteral("error_word")).isEmpty(), TMeterMark::ReadFailed);
  case ColCounterFlags: return markIf(!counterFlags(row).isEmpty(), TMeterMark::ReadFailed);
  // The offset may be displayed without being coloured: the mark depends on a reported problem,
  // not on the offset being nonzero.
  case ColClock:
    return markIf(!row.ProblemsOf(QStringLiteral("clock_ahead")).isEmpty() ||
                      !row.ProblemsOf(QStringLiteral("clock_offset")).isEmpty(),
                  TMeterMark::ReadFailed);
  default: return {};
  }
}

QVariant PlaceOverviewModel::toolTip(const PlaceOverviewRow &row, int column) const {
  switch (column) {
  case ColLastRead:
  case ColResult: return MeterMarkToolTip(row.where.meter, row.outcome, meterMark(row));
  case ColMissingDays:
    // The lists are joined because a meter never read may be reported under its own kind; an empty
    // list adds nothing.
    return problemTexts(row.ProblemsOf(QStringLiteral("missing_days")) + row.ProblemsOf(QStringLiteral("never_read")));
  case ColErrorWord: return problemTexts(row.ProblemsOf(QStringLiteral("error_word")));
  case ColCounterFlags: return problemTexts(row.ProblemsOf(QStringLiteral("counter_step")));
  case ColClock:
    return problemTexts(row.ProblemsOf(QStringLiteral("clock_ahead")) + row.ProblemsOf(QStringLiteral("clock_offset")));
  default: return text(row, column);
  }
}
