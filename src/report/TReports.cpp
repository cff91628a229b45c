#include "TReports.h"

#include "ColumnModel.h"
#include "CounterWrap.h"
#include "Enumerations.h"
#include "FieldCatalogue.h"
#include "HeatReportFields.h"
#include "Options.h"
#include "ReadingState.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "SqlText.h"
#include "SubscriberRows.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"
#include "TLogThread.h"
#include "TMeterTreeModel.h"
#include "ValueFormat.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QStringBuilder>

namespace {

// A channel of the statement: the current-values column that describes it, the row column its
// values come from, whether its values are divided by the unit divisor (energies and times) and
// whether its unit code is kept for the header's unit texts.
struct Channel {
  int slot;
  const char *name;
  const char *rowColumn;
  bool divided;
  bool keepsCode;
};

constexpr std::array<Channel, 20> kChannels = {{
    {0, "E1", "E1", true, true},       {1, "E2", "E2", true, false},    {2, "V1", "V1", false, true},
    {3, "V2", "V2", false, true},      {4, "V3", "V3", false, true},    {5, "V4", "V4", false, true},
    {6, "T1", "T1", false, false},     {7, "T2", "T2", false, false},   {8, "T3", "T3", false, false},
    {9, "T4", "T4", false, false},     {10, "PP1", "PP1", false, true}, {11, "PP2", "PP2", false, false},
    {12, "PP3", "PP3", false, true},   {13, "PP4", "PP4", false, false}, {18, "TRUN", "TRUN1", true, true},
    {19, "TRUN2", "TRUN2", true, false}, {21, "T5", "T5", false, false}, {22, "TON", "TON", true, true},
    {23, "PP5", "PP5", false, false},  {24, "V5", "V5", false, true},
}};

// The counters whose readings the header shows at the start, the end and the latest reading,
// by the suffix of their header field.
struct Counter {
  int slot;
  const char *column;
  const char *field;
};

constexpr std::array<Counter, 10> kCounters = {{
    {0, "E1", "E1"}, {1, "E2", "E2"}, {2, "V1", "V1"}, {3, "V2", "V2"}, {4, "V3", "V3"},
    {5, "V4", "V4"}, {24, "V5", "V5"}, {22, "TON", "TON"}, {18, "TRUN1", "TRUN1"}, {19, "TRUN2", "TRUN2"},
}};

bool isDivided(int slot) {
  for (const Channel &channel : kChannels)
    if (channel.slot == slot)
      return channel.divided;
  return false;
}

const QString kTemplateFile = QStringLiteral("zrv2k1.fr3");

} // namespace

TReports::TReports(const TMeterTreeModel *tree)
    : m_tree(tree),
      m_shapka(QStringLiteral("shapka"), ShapkaFields(),
               {[this] { m_shapkaRead = false; }, [this] { m_shapkaRead = true; }, [this] { return m_shapkaRead; },
                [this](const QString &name) {
                  QVariant value;
                  shapkaGetValue(name, value);
                  return value;
                }}),
      m_kanal1(QStringLiteral("kanal1"), Kanal1Fields(),
               {[this] { kanal1First(); }, [this] { kanal1Next(); },
                [this] {
                  bool eof = true;
                  kanal1CheckEOF(eof);
                  return eof;
                },
                [this](const QString &name) {
                  QVariant value;
                  kanal1GetValue(name, value);
                  return value;
                }}) {
  rTable = 1;
}

TReports::~TReports() {
  closeRows();
}

QString TReports::TemplatePath() {
  return ReportFolder() + kTemplateFile;
}

QString TReports::GetCounterPathName(const TMeterTreeModel *tree, int64_t id) {
  return tree ? CounterPathName(*tree, id) : QString();
}

std::optional<PreparedReport> TReports::PrepareHeatReport(PCounterData data, TCounterDB &db, bool period,
                                                          const QString &scheme1, const QString &scheme2,
                                                          const QDateTime &first, const QDateTime &last,
                                                          const QString &t5Text, QString &title) {
  if (!period) {
    LogAdd(LanguageManager().Get(QStringLiteral("hmRepNakl"), QStringLiteral("Установите период накопленных данных")));
    return std::nullopt;
  }
  // The hourly switch holds for one preparation, however it ends.
  const auto clearHourly = qScopeGuard([this] { FHour = false; });
  title = PrepareDatasets(data, db, scheme1, scheme2, first, last, t5Text);
  const QString path = TemplatePath();
  const ReportTemplate report = QFileInfo::exists(path) ? ReportTemplate::fromFile(path) : ReportTemplate();
  title += QStringLiteral(" контур 1");

  // A failure half-way through the rows must not leave their cursor blocking the database.
  const auto close = qScopeGuard([this] { closeRows(); });
  PreparedReport prepared = report.bands.isEmpty() ? PreparedReport() : ReportRenderer::prepare(report, {&m_shapka, &m_kanal1});
  prepared.title = title;
  return prepared;
}

QString TReports::PrepareDatasets(PCounterData data, TCounterDB &db, const QString &scheme1, const QString &scheme2,
                                  const QDateTime &first, const QDateTime &last, const QString &t5Text) {
  sh1 = scheme1;
  sh2 = scheme2;
  t5Value = t5Text;
  T5 = (data->rdList >> 12) & 1;
  fr2Data = LoadSubscriber(db, data->ID);

  dtSAccum = dtSAccumReal = QDateTime(first.date(), QTime(0, 0), Qt::UTC);
  dtPOAccum = dtPOAccumReal = QDateTime(last.date(), QTime(0, 0), Qt::UTC);
  // The period's stored days fit it: it starts at the first and ends the day before the last,
  // whose record is the reading at the end of the period.
  m_storedDays.clear();
  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT ZRV2DAYSDATA.DT FROM ZRV2DAYSDATA WHERE ZRV2DAYSDATA.CID=") %
                               QString::number(data->ID) % QStringLiteral(" and ZRV2DAYSDATA.DT>=") %
                               SqlDateTime(dtSAccum) % QStringLiteral(" and ZRV2DAYSDATA.DT<=") %
                               SqlDateTime(dtPOAccum.addDays(1)) % QStringLiteral(" ORDER BY ZRV2DAYSDATA.DT"));
  for (; !q->Eof(); q->Next()) {
    const QDateTime day = q->Field(0).AsDateTime();
    if (m_storedDays.isEmpty())
      dtSAccum = day;
    dtPOAccum = day.addDays(-1);
    m_storedDays << day.date();
  }
  db.StopQuery();
  if (dtPOAccum < dtSAccum)
    dtPOAccum = dtSAccum;
  m_missingDays.clear();
  for (QDate day = dtSAccumReal.date(); day <= dtPOAccumReal.date(); day = day.addDays(1))
    if (!m_storedDays.contains(day))
      m_missingDays << day;
  m_made = QDateTime::currentDateTime();

  FDataBase = &db;
  FData = data;
  config = 1;
  return QStringLiteral("Отчетная ведомость за потребленное тепло по прибору ") % GetCounterPathName(m_tree, data->ID);
}

void TReports::SetChannel(int slot, uint8_t unitCode) {
  pors[size_t(slot)] = UnitDivisor(unitCode, false);
}

double TReports::round(double value) const {
  return double(RoundHalfEven(value, Opt.fTruncall));
}

double TReports::ScaleValue(int slot, double x) const {
  const double divisor = pors[size_t(slot)];
  if (divisor == 0)
    return round(0);
  return round(isDivided(slot) ? x / divisor : x);
}

double TReports::ValueDifference(int slotA, int slotB, double a, double b) const {
  return round((pors[size_t(slotA)] == 0 ? 0 : a) - (pors[size_t(slotB)] == 0 ? 0 : b));
}

double TReports::CounterIncrement(int slot, double cur, double prev) const {
  const double divisor = pors[size_t(slot)];
  return round(divisor == 0 ? 0 : CounterStep(prev, cur) / divisor);
}

void TReports::scaleCounters(const TIBSQL &row, Values &into) const {
  for (const Counter &counter : kCounters)
    into[size_t(counter.slot)] = ScaleValue(counter.slot, row.FieldByName(QLatin1String(counter.column)).AsDouble());
}

double TReports::cur(const char *column) const {
  return frResQ->FieldByName(QLatin1String(column)).AsDouble();
}

void TReports::closeRows() {
  if (!frResQ)
    return;
  frResQ = nullptr;
  FDataBase->StopQuery();
}

void TReports::kanal1First() {
  closeRows();
  rTable = 1;
  pors = frRazrs = before = after = realR = Values{};
  frRazr = {};
  realRDate = ZeroDateTime();
  if (!FDataBase || !FData)
    return;
  TCounterDB &db = *FDataBase;
  const QString id = QString::number(FData->ID);

  TIBSQL *q = db.SelectIBQuery(QStringLiteral("SELECT FIELDINFO.NAME, FIELDINFO.FTYPE, FIELDINFO.RAZR FROM FIELDINFO "
                                              "WHERE FIELDINFO.CID=") %
                               id % QStringLiteral(" AND FIELDINFO.TABLETYPE=1;"));
  for (; !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsTrimString();
    const uint8_t code = uint8_t(q->Field(2).AsShort());
    for (const Channel &channel : kChannels)
      if (name == QLatin1String(channel.name)) {
        SetChannel(channel.slot, code);
        if (channel.keepsCode)
          frRazr[size_t(channel.slot)] = code;
      }
  }
  db.StopQuery();

  q = db.SelectIBQuery(QStringLiteral("SELECT  ZRV2REALDATA.DT, ZRV2REALDATA.E1, ZRV2REALDATA.E2, ZRV2REALDATA.V1, "
                                      "ZRV2REALDATA.V2, ZRV2REALDATA.V3, ZRV2REALDATA.V4, ZRV2REALDATA.V5, ZRV2REALDATA.TON, "
                                      "ZRV2REALDATA.TRUN AS TRUN1, ZRV2REALDATA.TRUN1 AS TRUN2 FROM ZRV2REALDATA WHERE "
                                      "ZRV2REALDATA.CID=") %
                       id % QStringLiteral(" ORDER BY ZRV2REALDATA.DT descending, ZRV2REALDATA.NPP descending ROWS 1;"));
  if (!q->Eof()) {
    realRDate = q->FieldByName(QStringLiteral("DT")).AsDateTime();
    scaleCounters(*q, realR);
  }
  db.StopQuery();

  const QString table = FHour ? QStringLiteral("ZRV2HOURSDATA") : QStringLiteral("ZRV2DAYSDATA");
  const QString t = table + QLatin1Char('.');
  frResQ = db.SelectIBQuery(
      QStringLiteral("SELECT %1DT, %1E1, %1E2, %1V1, %1V2, %1V3, %1V4,%1V5, %1T1, %1T2, %1T3, %1T4, %1T5, %1PP1, "
                     "%1PP2, %1PP3, %1PP4, %1PP5, %1TON, %1TRUN AS TRUN1,  %1TRUN2 FROM %2 WHERE %1CID=%3 and "
                     "%1DT>=%4 and %1DT<=%5 ORDER BY %1DT")
          .arg(t, table, id, SqlDateTime(dtSAccum), SqlDateTime(dtPOAccum.addDays(1))));
  m_missingAhead.clear();
  if (frResQ->Eof())
    return;
  scaleCounters(*frResQ, before);
  // With a single record that record is the reading at both ends.
  after = before;
  const QDate firstDay = frResQ->FieldByName(QStringLiteral("DT")).AsDateTime().date();
  kanal1Next();
  m_missingAhead = missingDaysBetween(dtSAccumReal.date().addDays(-1), firstDay) + m_missingAhead;
}

QList<QDate> TReports::missingDaysBetween(const QDate &from, const QDate &to) const {
  // Hourly rows are not days, and a period without any record has nothing to set gaps between.
  if (FHour || m_storedDays.isEmpty())
    return {};
  QList<QDate> days;
  for (const QDate &day : m_missingDays)
    if (day > from && (!to.isValid() || day < to))
      days << day;
  return days;
}

void TReports::kanal1Next() {
  if (!m_missingAhead.isEmpty()) {
    m_missingAhead.removeFirst();
    return;
  }
  if (!frResQ || frResQ->Eof())
    return;
  const QDateTime d = frResQ->FieldByName(QStringLiteral("DT")).AsDateTime();
  for (const Channel &channel : kChannels)
    frRazrs[size_t(channel.slot)] = cur(channel.rowColumn);
  frResQ->Next();
  // A step over days without records is labelled with the days it really spans.
  const QDateTime next = frResQ->Eof() ? QDateTime() : frResQ->FieldByName(QStringLiteral("DT")).AsDateTime();
  const QDateTime end = FHour || !next.isValid() ? d.addDays(1) : next;
  ReportDate = d.toString(QStringLiteral("dd")) % QLatin1Char('-') % DisplayDateTime(end);
  ReportRealDate = DisplayDateTime(d);
  m_missingAhead = missingDaysBetween(d.date(), next.date());
}

void TReports::kanal1CheckEOF(bool &Eof) {
  const bool rowsDone = !frResQ || frResQ->Eof();
  if (rowsDone)
    closeRows();
  Eof = rowsDone && m_missingAhead.isEmpty();
}

void TReports::kanal1GetValue(const QString &VarName, QVariant &Value) {
  const bool onMissingDay = !m_missingAhead.isEmpty();
  if (!onMissingDay && (!frResQ || frResQ->Eof()))
    return;
  const QVariant value = onMissingDay ? missingDayValue(VarName) : rowValue(VarName);
  if (value.isValid())
    Value = value;
  if (!onMissingDay)
    scaleCounters(*frResQ, after);
}

QVariant TReports::missingDayValue(const QString &name) const {
  if (name == QLatin1String("DT") || name == QLatin1String("ONLYDT"))
    return DisplayDateTime(QDateTime(m_missingAhead.first(), QTime(0, 0), Qt::UTC));
  // The first value column says why the row has no values; the rest stay empty, so that totals
  // and averages count only what was measured.
  if (name == QLatin1String("E1"))
    return LanguageManager().Get(QStringLiteral("hmRepNoDayData"), QStringLiteral("нет данных"));
  if (Kanal1Fields().contains(name))
    return QString();
  return {};
}

QVariant TReports::rowValue(const QString &name) const {
  const auto prev = [this](int slot) { return frRazrs[size_t(slot)]; };
  const auto volume = [&](int slot, const char *column) { return ValueDifference(slot, slot, cur(column), prev(slot)); };
  if (name == QLatin1String("DT"))
    return ReportDate;
  if (name == QLatin1String("ONLYDT"))
    return ReportRealDate;
  if (name == QLatin1String("E1"))
    return CounterIncrement(0, cur("E1"), prev(0));
  if (name == QLatin1String("E2"))
    return CounterIncrement(1, cur("E2"), prev(1));
  if (name == QLatin1String("V1"))
    return volume(2, "V1");
  if (name == QLatin1String("V2"))
    return volume(3, "V2");
  if (name == QLatin1String("V3"))
    return volume(4, "V3");
  if (name == QLatin1String("V4"))
    return volume(5, "V4");
  if (name == QLatin1String("V5"))
    return volume(24, "V5");
  if (name == QLatin1String("V1V2"))
    return volume(2, "V1") - volume(3, "V2");
  if (name == QLatin1String("V3V4"))
    return volume(4, "V3") - volume(5, "V4");
  if (name == QLatin1String("T1"))
    return ScaleValue(6, cur("T1"));
  if (name == QLatin1String("T2"))
    return ScaleValue(7, cur("T2"));
  if (name == QLatin1String("T3"))
    return ScaleValue(8, cur("T3"));
  if (name == QLatin1String("T4"))
    return ScaleValue(9, cur("T4"));
  if (name == QLatin1String("T5"))
    return T5 ? QVariant(ScaleValue(21, cur("T5"))) : QVariant(0);
  if (name == QLatin1String("T1T2"))
    return ValueDifference(6, 7, cur("T1"), cur("T2"));
  if (name == QLatin1String("T3T4"))
    return ValueDifference(8, 9, cur("T3"), cur("T4"));
  if (name == QLatin1String("PP1"))
    return ScaleValue(10, cur("PP1"));
  if (name == QLatin1String("PP2"))
    return ScaleValue(11, cur("PP2"));
  if (name == QLatin1String("PP3"))
    return ScaleValue(12, cur("PP3"));
  if (name == QLatin1String("PP4"))
    return ScaleValue(13, cur("PP4"));
  if (name == QLatin1String("PP5"))
    return ScaleValue(23, cur("PP5"));
  if (name == QLatin1String("TON"))
    return CounterIncrement(22, cur("TON"), prev(22));
  if (name == QLatin1String("TRUN1"))
    return CounterIncrement(18, cur("TRUN1"), prev(18));
  if (name == QLatin1String("TRUN2"))
    return CounterIncrement(19, cur("TRUN2"), prev(19));
  return {};
}

QString TReports::unitText(int slot) const {
  // A channel without a column description has no unit to name, nor has the energy of a meter
  // whose energy unit no read has told yet.
  const uint8_t energyUnit = FData ? FData->EType : uint8_t(etNone);
  if (pors[size_t(slot)] == 0 || (slot == 0 && energyUnit == etNone))
    return {};
  return UnitSuffix(frRazr[size_t(slot)], energyUnit);
}

QString TReports::SubscriberText() const {
  const TLanguageManager &language = LanguageManager();
  QStringList who;
  for (const QString &part : {fr2Data.Name, fr2Data.Adress})
    if (!part.isEmpty())
      who << part;
  if (!fr2Data.Phone.isEmpty())
    who << language.Get(QStringLiteral("hmRepPhone"), QStringLiteral("тел. %1")).arg(fr2Data.Phone);
  QStringList parts;
  if (!who.isEmpty())
    parts << who.join(QStringLiteral(", "));
  if (!fr2Data.RashodDogovor.isEmpty())
    parts << language.Get(QStringLiteral("hmRepContract"), QStringLiteral("договор %1")).arg(fr2Data.RashodDogovor);
  if (!fr2Data.RashodMin.isEmpty() || !fr2Data.RashodMax.isEmpty())
    parts << language.Get(QStringLiteral("hmRepContractFlow"), QStringLiteral("договорное потребление от %1 до %2"))
                 .arg(fr2Data.RashodMin.isEmpty() ? QStringLiteral("-") : fr2Data.RashodMin,
                      fr2Data.RashodMax.isEmpty() ? QStringLiteral("-") : fr2Data.RashodMax);
  QStringList channels;
  for (const QString &channel : {fr2Data.OneCanalName, fr2Data.TwoCanalName})
    if (!channel.isEmpty())
      channels << channel;
  if (!channels.isEmpty())
    parts << language.Get(QStringLiteral("hmRepChannels"), QStringLiteral("системы: %1")).arg(channels.join(QStringLiteral(", ")));
  return parts.join(QStringLiteral("; "));
}

QString TReports::ArchiveText() const {
  const TLanguageManager &language = LanguageManager();
  if (m_storedDays.isEmpty())
    return language.Get(QStringLiteral("hmRepNoArchive"), QStringLiteral("нет архивных данных за период"));
  QString text = m_storedDays.size() == 1
                     ? language.Get(QStringLiteral("hmRepOneReading"), QStringLiteral("одно показание за период, %1"))
                           .arg(DisplayDateTime(dtSAccum))
                     : language.Get(QStringLiteral("hmRepArchiveSpan"), QStringLiteral("с %1 по %2, %3 ч"))
                           .arg(DisplayDateTime(dtSAccum), headerValue(QStringLiteral("BEFORES")).toString(),
                                headerValue(QStringLiteral("DAYS")).toString());
  if (!m_missingDays.isEmpty())
    text += language.Get(QStringLiteral("hmRepMissingDays"), QStringLiteral("; нет данных за %1 сут."))
                .arg(m_missingDays.size());
  return text;
}

void TReports::shapkaGetValue(const QString &VarName, QVariant &Value) {
  const QVariant value = headerValue(VarName);
  if (value.isValid())
    Value = value;
}

QVariant TReports::headerValue(const QString &name) const {
  // Readings that were never stored print as nothing rather than as zeros.
  const bool readingsStored = !m_storedDays.isEmpty();
  const bool currentStored = realRDate != ZeroDateTime();
  for (const Counter &counter : kCounters) {
    const QLatin1String field(counter.field);
    const size_t slot = size_t(counter.slot);
    if (name == QLatin1String("BEFORE") + field)
      return readingsStored ? QVariant(before[slot]) : QVariant(QString());
    if (name == QLatin1String("AFTER") + field)
      return readingsStored ? QVariant(after[slot]) : QVariant(QString());
    if (name == QLatin1String("REALR") + field)
      return currentStored ? QVariant(realR[slot]) : QVariant(QString());
  }
  static constexpr std::array<int, 5> kVolumeSlots = {2, 3, 4, 5, 24};
  for (size_t i = 0; i < kVolumeSlots.size(); ++i) {
    const uint8_t code = frRazr[size_t(kVolumeSlots[i])];
    if (name == QStringLiteral("VINFO%1").arg(i + 1))
      return unitText(kVolumeSlots[i]);
    if (name == QStringLiteral("VORM%1").arg(i + 1))
      return code >= 27;
  }
  const QStringList subscriberFields = {QStringLiteral("ABONENT_NAME"),   QStringLiteral("ABONENT_ADRESS"),
                                        QStringLiteral("ABONENT_PHONE"),  QStringLiteral("RASHOD_DOGOVOR"),
                                        QStringLiteral("RASHOD_MIN"),     QStringLiteral("RASHOD_MAX"),
                                        QStringLiteral("ONE_CANAL_NAME"), QStringLiteral("TWO_CANAL_NAME")};
  if (const qsizetype i = subscriberFields.indexOf(name); i >= 0)
    return fr2Data.*SubscriberFields[size_t(i)].member;
  if (name == QLatin1String("ABONENT"))
    return SubscriberText();

  if (name == QLatin1String("S"))
    return DisplayDateTime(dtSAccum);
  if (name == QLatin1String("PO"))
    return DisplayDateTime(dtPOAccum);
  if (name == QLatin1String("BEFORES"))
    return DisplayDateTime(m_storedDays.isEmpty() ? dtPOAccum.addDays(1) : QDateTime(m_storedDays.last(), QTime(0, 0), Qt::UTC));
  if (name == QLatin1String("SREAL"))
    return DisplayDateTime(dtSAccumReal);
  if (name == QLatin1String("POREAL"))
    return DisplayDateTime(dtPOAccumReal);
  if (name == QLatin1String("SPOMONTH")) {
    // The month on its own, as a heading names it ("Ноябрь 2026", not the "ноября" of a date).
    const QLocale locale;
    QString month = locale.standaloneMonthName(dtSAccumReal.date().month());
    if (!month.isEmpty())
      month[0] = month[0].toUpper();
    return QString(month + QLatin1Char(' ') + QString::number(dtSAccumReal.date().year()));
  }
  if (name == QLatin1String("NAME"))
    return FData ? GetCounterPathName(m_tree, FData->ID) : QString();
  if (name == QLatin1String("TYPE"))
    return FData && FData->ctype == ctHeatCalculator ? QVariant(QStringLiteral("ЗРВ-2К")) : QVariant();
  // A meter that was never read has no serial number yet, only the placeholder 0.
  if (name == QLatin1String("NUMBER"))
    return FData && FData->number.text() != QLatin1String("0") ? FData->number.text() : QString();
  if (name == QLatin1String("CONFIG")) {
    if (config == 1)
      return QString(sh1 + QStringLiteral(" система 1"));
    if (config == 2)
      return QString(sh2 + QStringLiteral(" система 2"));
    return QString(sh1 % QStringLiteral(" / ") % sh2);
  }
  if (name == QLatin1String("MASK"))
    return FloatFormat;
  // No current reading stored: nothing to print rather than the zero date of 1899.
  if (name == QLatin1String("LASTDATE"))
    return realRDate == ZeroDateTime() ? QVariant(QString()) : QVariant(realRDate);
  if (name == QLatin1String("EINFO"))
    return unitText(0);
  if (name == QLatin1String("TIMEINFO"))
    return TimeUnitLabel(Opt.TType);
  if (name == QLatin1String("PINFO")) {
    const uint8_t code = frRazr[10] ? frRazr[10] : frRazr[12];
    return code ? UnitSuffix(code, FData ? FData->EType : 0) : QStringLiteral(" ,кПа");
  }
  // Hours between the first and the last reading: none without two of them.
  if (name == QLatin1String("DAYS"))
    return m_storedDays.size() < 2 ? 0 : int(24 * (dtSAccum.daysTo(dtPOAccum) + 1));
  if (name == QLatin1String("ARCHIVE"))
    return ArchiveText();
  if (name == QLatin1String("MADE"))
    return LanguageManager()
        .Get(QStringLiteral("hmRepMade"), QStringLiteral("Сформировано %1, программа версии %2"))
        .arg(DisplayDateTime(m_made), QStringLiteral(ZRV2_VERSION));
  if (name == QLatin1String("T5"))
    return T5;
  if (name == QLatin1String("T5VALUE"))
    return t5Value;
  return {};
}
