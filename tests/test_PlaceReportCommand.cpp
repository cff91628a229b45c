// zrv2cli report --place over a place of real stored meters: a summary that lists every heat
// calculator with its problems, then the statements of those with data, in PDF and in a workbook
// whose numbers are those of zrv2cli consumption.

#include "CounterRows.h"
#include "StoredMeter.h"
#include "SubscriberRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

using test::stamp;

// What unzip prints of one member of an archive.
QString member(const QString &archive, const QString &name) {
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, name});
  EXPECT_TRUE(unzip.waitForFinished(30000));
  return QString::fromUtf8(unzip.readAllStandardOutput());
}

// A workbook's sheets by name, each as its cells' texts (shared strings resolved) by reference,
// "A1", "C12", and its rows in order.
struct Workbook {
  QStringList names;
  QList<QMap<QString, QString>> cells;
  QList<QList<QStringList>> rows; // per sheet, per row the cells' references

  explicit Workbook(const QString &path) {
    QStringList strings;
    QXmlStreamReader shared(member(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!shared.atEnd())
      if (shared.readNext() == QXmlStreamReader::StartElement && shared.name() == QLatin1String("t"))
        strings << shared.readElementText();
    QXmlStreamReader book(member(path, QStringLiteral("xl/workbook.xml")));
    while (!book.atEnd())
      if (book.readNext() == QXmlStreamReader::StartElement && book.name() == QLatin1String("sheet"))
        names << book.attributes().value(QLatin1String("name")).toString();
    for (qsizetype i = 0; i < names.size(); ++i) {
      QMap<QString, QString> &sheet = cells.emplace_back();
      QList<QStringList> &sheetRows = rows.emplace_back();
      QXmlStreamReader xml(member(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)));
      QString reference;
      bool sharedString = false;
      while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
          continue;
        if (xml.name() == QLatin1String("row")) {
          sheetRows.append(QStringList());
        } else if (xml.name() == QLatin1String("c")) {
          reference = xml.attributes().value(QLatin1String("r")).toString();
          sharedString = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        } else if (xml.name() == QLatin1String("v")) {
          const QString value = xml.readElementText();
          sheet.insert(reference, sharedString ? strings.value(value.toInt()) : value);
          sheetRows.last() << reference;
        }
      }
    }
  }

  // The column letters of a reference.
  static QString column(const QString &reference) {
    return reference.left(reference.indexOf(QRegularExpression(QStringLiteral("\\d"))));
  }

  // The references of the first row of the sheet holding a cell with this text.
  QStringList rowWith(qsizetype sheet, const QString &text) const {
    for (const QStringList &row : rows[sheet])
      for (const QString &reference : row)
        if (cells[sheet].value(reference) == text)
          return row;
    return {};
  }
};

class PlaceReportCommandTest : public ::testing::Test {
protected:
  PlaceReportCommandTest() {
    // Names in the order the tree sorts them: never read, a day missing, a counter that went
    // back, a complete one; the fifth, a place further down, was read before the period only.
    rename(m_neverRead, "A never read");
    rename(m_gap, "B gap");
    rename(m_back, "C back");
    rename(m_fine, "D steady");
    rename(m_before, "E before");
    TSubscriber subscriber;
    subscriber.Name = QStringLiteral("ООО Тепло");
    subscriber.RashodDogovor = QStringLiteral("Д-17/2026");
    SaveSubscriber(m_temp.db(), m_fine.meter.ID, subscriber);
    // A read stores the current values first; their columns describe the channels to the statement.
    for (test::StoredMeter *meter : {&m_gap, &m_back, &m_fine, &m_before})
      meter->store(tblCurrent, stamp(2026, 3, 6, 10), {{"E1", 2000}, {"V1", 20}, {"ERROR1", 0}});
    // Days 1..5 of March without the 3rd: the period 1..4 ends with the record of the 5th.
    for (int day : {1, 2, 4, 5})
      m_gap.store(tblDays, stamp(2026, 3, day), {{"E1", 1000.0 + 10 * day}, {"V1", 2.0 * day}});
    const double energies[] = {100, 110, 105, 120, 130};
    for (int day = 1; day <= 5; ++day) {
      m_back.store(tblDays, stamp(2026, 3, day), {{"E1", energies[day - 1]}, {"V1", 3.0 * day}});
      m_fine.store(tblDays, stamp(2026, 3, day), {{"E1", 500.0 + 7.5 * day}, {"V1", 1.5 * day}});
    }
    m_before.store(tblDays, stamp(2026, 2, 10), {{"E1", 42}, {"V1", 4}});
  }

  void rename(test::StoredMeter &meter, const char *name) {
    m_temp.db().UpdateIBQuery(
        QStringLiteral("UPDATE COUNTER SET NAME='%1' WHERE ID=%2").arg(QLatin1String(name)).arg(meter.meter.ID));
  }

  int cli(const QStringList &arguments, QString &out, QString *err = nullptr,
          const QString &language = QStringLiteral("Русский")) {
    const test::ProgramRun run = test::runCli(m_temp.settings().path, arguments, language,
                                              QStringLiteral("en_GB.UTF-8"));
    out = run.out;
    if (err)
      *err = run.err;
    return run.exitCode;
  }

  // zrv2cli with its standard output going to a file, as a shell redirection sends it.
  int cliToFile(const QStringList &arguments, const QString &file) {
    QProcess process;
    process.setStandardOutputFile(path(file));
    process.start(test::programPath(QStringLiteral("zrv2cli")),
                  QStringList{QStringLiteral("--database"), m_temp.settings().path} + arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.exitCode();
  }

  QStringList consumption(const char *format) const {
    return {QStringLiteral("consumption"), QStringLiteral("--place"),    QString::number(m_place),
            QStringLiteral("--from"),      QStringLiteral("2026-03-01"), QStringLiteral("--to"),
            QStringLiteral("2026-03-04"),  QStringLiteral("--format"),   QLatin1String(format)};
  }

  QStringList placeReport(const QString &file) const {
    return {QStringLiteral("report"),     QStringLiteral("--place"),    QString::number(m_place),
            QStringLiteral("--from"),     QStringLiteral("2026-03-01"), QStringLiteral("--to"),
            QStringLiteral("2026-03-04"), QStringLiteral("--out"),      path(file)};
  }

  QString path(const QString &file) const { return QDir(m_temp.folder()).filePath(file); }

  const test::StoredMeter *all[5] = {&m_neverRead, &m_gap, &m_back, &m_fine, &m_before};

  test::TempDatabase m_temp;
  int64_t m_place = InsertPlace(m_temp.db(), QStringLiteral("Квартал"), 0);
  int64_t m_house = InsertPlace(m_temp.db(), QStringLiteral("Дом 2"), m_place);
  test::StoredMeter m_neverRead{m_temp.db(), m_place};
  test::StoredMeter m_gap{m_temp.db(), m_place};
  test::StoredMeter m_back{m_temp.db(), m_place};
  test::StoredMeter m_fine{m_temp.db(), m_place};
  test::StoredMeter m_before{m_temp.db(), m_house};
};

TEST_F(PlaceReportCommandTest, PdfHasTheSummaryThenAStatementPerMeterWithData) {
  QString out, err;
  ASSERT_EQ(cli(placeReport(QStringLiteral("place.pdf")), out, &err), 0) << err.toStdString();
  // A progress line per meter, in tree order.
  qsizetype at = 0;
  for (int n = 1; n <= 5; ++n) {
    at = err.indexOf(QStringLiteral("ведомость %1 из 5: прибор %2 ").arg(n).arg(all[n - 1]->meter.ID), at);
    EXPECT_GE(at, 0) << n << err.toStdString();
  }
  EXPECT_TRUE(out.contains(QStringLiteral("страниц: 4"))) << out.toStdString();

  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path(QStringLiteral("place.pdf")), QStringLiteral("-")});
  ASSERT_TRUE(pdftotext.waitForFinished(30000));
  QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
  if (pages.last().trimmed().isEmpty())
    pages.removeLast();
  ASSERT_EQ(pages.size(), 4);

  // The summary names all five, in tree order, with what is wrong with each: a meter's part of the
  // page runs from its name to the next one's.
  const char *names[] = {"A never read", "B gap", "C back", "D steady", "E before"};
  const auto line = [&](const char *name) {
    const qsizetype k = std::find_if(std::begin(names), std::end(names),
                                     [&](const char *n) { return !qstrcmp(n, name); }) -
                        names;
    const qsizetype start = pages[0].indexOf(QLatin1String(name));
    const qsizetype end = k + 1 < 5 ? pages[0].indexOf(QLatin1String(names[k + 1])) : pages[0].size();
    EXPECT_LT(start, end) << name;
    // from the start of the meter's line, where its place is
    const qsizetype lineStart = pages[0].lastIndexOf(QLatin1Char('\n'), start) + 1;
    // the remarks wrap below the row's other cells, which stay on its first line
    return start < 0 || end < start ? QString() : pages[0].mid(lineStart, end - lineStart).simplified();
  };
  EXPECT_TRUE(pages[0].contains(QStringLiteral("СВОДНАЯ ВЕДОМОСТЬ"))) << pages[0].toStdString();
  EXPECT_TRUE(line("A never read").contains(QStringLiteral("нет данных за период"))) << pages[0].toStdString();
  EXPECT_TRUE(line("B gap").contains(QStringLiteral("нет суточных"))) << pages[0].toStdString();
  EXPECT_TRUE(line("C back").contains(QStringLiteral("уменьшился"))) << pages[0].toStdString();
  EXPECT_TRUE(line("D steady").contains(QStringLiteral("ООО Тепло"))) << pages[0].toStdString();
  EXPECT_TRUE(line("E before").contains(QStringLiteral("Дом 2"))) << pages[0].toStdString();
  EXPECT_TRUE(line("E before").contains(QStringLiteral("нет данных за период"))) << pages[0].toStdString();
  EXPECT_TRUE(line("A never read").contains(QStringLiteral("ни одной суточной"))) << pages[0].toStdString();

  // Then the statements of those with data, one each, in tree order.
  const char *statements[] = {"B gap", "C back", "D steady"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(statements[i]);
    EXPECT_TRUE(pages[i + 1].contains(QStringLiteral("ОТЧЕТНАЯ ВЕДОМОСТЬ"))) << pages[i + 1].toStdString();
    EXPECT_TRUE(pages[i + 1].contains(QLatin1String(statements[i]))) << pages[i + 1].toStdString();
  }
  for (const QString &page : pages.mid(1))
    EXPECT_FALSE(page.contains(QStringLiteral("A never read")) || page.contains(QStringLiteral("E before")));
}

TEST_F(PlaceReportCommandTest, WorkbookNumbersAreTheConsumptionRows) {
  QString out, err;
  ASSERT_EQ(cli(placeReport(QStringLiteral("place.xlsx")), out, &err), 0) << err.toStdString();
  const Workbook book(path(QStringLiteral("place.xlsx")));
  ASSERT_EQ(book.names, (QStringList{QStringLiteral("Сводка"), QStringLiteral("B gap"), QStringLiteral("C back"),
                                     QStringLiteral("D steady")}));

  cli({QStringLiteral("consumption"), QStringLiteral("--place"), QString::number(m_place), QStringLiteral("--from"),
       QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-04"), QStringLiteral("--format"),
       QStringLiteral("csv")},
      out);
  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6) << out.toStdString();
  const QStringList header = lines[0].split(QLatin1Char(','));

  // The summary's columns by their titles.
  QMap<QString, QString> columnOf;
  for (const QString &reference : book.rowWith(0, QStringLiteral("Q1 на начало")))
    columnOf.insert(book.cells[0].value(reference), Workbook::column(reference));
  const struct {
    const char *title;
    const char *csv;
  } columns[] = {{"Q1 на начало", "E1_start"},
                 {"Q1 на конец", "E1_end"},
                 {"Q1 за период", "dE1"},
                 {"V1 за период", "dV1"},
                 {"Сут. без данных", "missing_days"}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList csv = lines[i].split(QLatin1Char(','));
    const QString name = csv[header.indexOf(QStringLiteral("name"))];
    SCOPED_TRACE(name.toStdString());
    const QStringList row = book.rowWith(0, name);
    ASSERT_FALSE(row.isEmpty());
    const QString rowNumber = row.first().mid(Workbook::column(row.first()).size());
    for (const auto &c : columns) {
      SCOPED_TRACE(c.title);
      ASSERT_TRUE(columnOf.contains(QString::fromUtf8(c.title)));
      const QString expected = csv[header.indexOf(QLatin1String(c.csv))];
      const QString cell = book.cells[0].value(columnOf.value(QString::fromUtf8(c.title)) + rowNumber);
      if (expected.isEmpty())
        EXPECT_EQ(cell, QString());
      else
        EXPECT_DOUBLE_EQ(cell.toDouble(), expected.toDouble()) << cell.toStdString();
    }
    // A meter's own sheet totals what the summary says it counted.
    const qsizetype sheet = book.names.indexOf(name);
    if (sheet < 0)
      continue;
    const QStringList total = book.rowWith(sheet, QStringLiteral("Итого"));
    ASSERT_GE(total.size(), 2);
    EXPECT_DOUBLE_EQ(book.cells[sheet].value(total[1]).toDouble(),
                     csv[header.indexOf(QStringLiteral("dE1"))].toDouble());
  }
}

TEST_F(PlaceReportCommandTest, EnglishSummarySaysWhichMetersHaveNoData) {
  QString out, err;
  ASSERT_EQ(cli(placeReport(QStringLiteral("place.xlsx")), out, &err, QStringLiteral("English")), 0)
      << err.toStdString();
  const Workbook book(path(QStringLiteral("place.xlsx")));
  ASSERT_FALSE(book.names.isEmpty());
  EXPECT_EQ(book.names.first(), QStringLiteral("Summary"));
  const QStringList row = book.rowWith(0, QStringLiteral("E before"));
  ASSERT_FALSE(row.isEmpty());
  EXPECT_TRUE(book.cells[0].value(row.last()).contains(QStringLiteral("no data for the period")))
      << book.cells[0].value(row.last()).toStdString();
}

TEST_F(PlaceReportCommandTest, RefusesWhatItCannotDo) {
  const QString id = QString::number(m_gap.meter.ID);
  const struct {
    QStringList args;
    int exit;
  } cases[] = {
      {placeReport(QStringLiteral("x.pdf")) << QStringLiteral("--datasets"), 2},
      {placeReport(QStringLiteral("x.pdf")) << id, 2},
      {{QStringLiteral("report"), QStringLiteral("--place"), QStringLiteral("999"), QStringLiteral("--from"),
        QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-04"), QStringLiteral("--out"),
        path(QStringLiteral("x.pdf"))},
       2},
      // no meter of the place has data in June
      {{QStringLiteral("report"), QStringLiteral("--place"), QString::number(m_place), QStringLiteral("--from"),
        QStringLiteral("2026-06-01"), QStringLiteral("--to"), QStringLiteral("2026-06-30"), QStringLiteral("--out"),
        path(QStringLiteral("x.pdf"))},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    QString out;
    EXPECT_EQ(cli(c.args, out), c.exit);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
  }
}

} // namespace

// The billing workbook holds what the CSV holds, cell for cell, under the same identifiers; the
// contract comes with the subscriber.
TEST_F(PlaceReportCommandTest, ConsumptionWorkbookHoldsTheCsvRows) {
  QString csvText;
  ASSERT_EQ(cli(consumption("csv"), csvText), 1); // one meter has no reading at either end
  ASSERT_EQ(cliToFile(consumption("xlsx"), QStringLiteral("billing.xlsx")), 1);
  const Workbook book(path(QStringLiteral("billing.xlsx")));
  ASSERT_EQ(book.names.size(), 1);
  const QStringList lines = csvText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QStringList header = lines[0].split(QLatin1Char(','));
  EXPECT_EQ(header.indexOf(QStringLiteral("contract")), header.indexOf(QStringLiteral("subscriber")) + 1);
  const QList<QStringList> &rows = book.rows[0];
  ASSERT_EQ(rows.size(), lines.size() + 1); // the caption, the identifiers, a row per meter
  for (qsizetype c = 0; c < header.size(); ++c)
    EXPECT_EQ(book.cells[0].value(rows[1].value(c)), header[c]);
  for (qsizetype line = 1; line < lines.size(); ++line) {
    const QStringList csv = lines[line].split(QLatin1Char(',')); // the fixture's texts hold no comma
    ASSERT_EQ(csv.size(), header.size()) << lines[line].toStdString();
    QMap<QString, QString> cells;
    for (const QString &reference : rows[line + 1])
      cells.insert(Workbook::column(reference), book.cells[0].value(reference));
    for (qsizetype c = 0; c < header.size(); ++c) {
      SCOPED_TRACE(header[c].toStdString() + " of row " + std::to_string(line));
      const QString column = Workbook::column(rows[1].value(c));
      bool number = false;
      const double value = csv[c].toDouble(&number);
      if (csv[c].isEmpty())
        EXPECT_FALSE(cells.contains(column));
      else if (header[c].endsWith(QLatin1String("_reading")))
        // A date cell holds the spreadsheet's day number.
        EXPECT_EQ(QDate(1899, 12, 30).addDays(cells.value(column).toDouble()), QDate::fromString(csv[c], Qt::ISODate));
      else if (number)
        EXPECT_DOUBLE_EQ(cells.value(column).toDouble(), value);
      else
        EXPECT_EQ(cells.value(column), csv[c]);
    }
  }
  EXPECT_TRUE(csvText.contains(QStringLiteral(",ООО Тепло,Д-17/2026,")));
}
