// The data collector page on real databases against zrv2sim's collector on a pseudo-terminal: a
// read that stores and replays a dump into the tree of dumps, the write run with its confirmation,
// every run on the line as stored when it starts, one read at a time, a silent collector, replaying a stored dump again, and a look at the page.

#include "CounterRows.h"
#include "Options.h"
#include "SimProcess.h"
#include "TLogThread.h"
#include "TMeterParameters.h"
#include "TcReader.h"
#include "TestSupport.h"
#include "WidgetSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Start = QStringLiteral("2026-05-10T12:00");

template <typename Control> Control *control(QWidget &page, const char *name) {
  auto *found = page.findChild<Control *>(QString::fromLatin1(name));
  if (!found)
    ADD_FAILURE() << "the page has no control " << name;
  return found;
}

// A collector whose dump holds `meters` heat calculators with three days each.
QStringList collectorArgs(int meters) {
  return {QStringLiteral("collector"), QStringLiteral("--pty"),
          QStringLiteral("--meters"),  QString::number(meters),
          QStringLiteral("--days"),    QStringLiteral("3"),
          QStringLiteral("--hours"),   QStringLiteral("0"),
          QStringLiteral("--start"),   Start};
}

QString day(int dayOfMay) {
  return QLocale().toString(QDate(2026, 5, dayOfMay), QLocale::ShortFormat);
}

class CollectorPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    ZRV2ReadOpt.Reads = rkDays;
    const int64_t id = InsertNewCounter(m_temp.db(), ctCollector, QStringLiteral("0"), 0, QStringLiteral("Сборщик"));
    LoadCounterRow(m_temp.db(), id, m_collector);
  }
  void TearDown() override {
    m_page.reset();
    ZRV2ReadOpt = TZRV2Opt();
    EXPECT_FALSE(ReadingActive);
  }
  // The page of the collector on `port`, stored as the parameter list stores it.
  TcReader &open(const QString &port) {
    EXPECT_TRUE(StoreParameter(m_temp.db(), m_collector, orCOMPort, port));
    m_page = std::make_unique<TcReader>(m_collector, m_temp.db());
    m_page->Job().SetTimeScale(0.05);
    m_page->resize(615, 370);
    m_page->FirstBuildTree();
    return *m_page;
  }
  // Reads the collector and waits for the end of the read and of every replay run.
  void readToTheEnd() {
    QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
    m_page->ReadData();
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));
  }
  QTreeView &tree() { return *control<QTreeView>(*m_page, "crTree"); }
  QStringList treeTexts(const QModelIndex &parent = {}) {
    QStringList texts;
    for (int row = 0; row < tree().model()->rowCount(parent); ++row)
      texts << tree().model()->index(row, 0, parent).data().toString();
    return texts;
  }
  int count(const QString &select) {
    TIBSQL *q = m_temp.db().SelectIBQuery(select);
    const int value = q->Field(0).AsInteger();
    m_temp.db().StopQuery();
    return value;
  }

  test::TempDatabase m_temp;
  TCounterData m_collector;
  std::unique_ptr<TcReader> m_page;
};

const QStringList Summaries() {
  return {QStringLiteral("0010000001 (%1 - %2)").arg(day(8), day(10)),
          QStringLiteral("0010000002 (%1 - %2)").arg(day(8), day(10))};
}

TEST_F(CollectorPageTest, AReadStoresAndReplaysTheDumpAndListsItsHeatCalculators) {
  test::SimProcess sim(collectorArgs(2));
  open(sim.address());
  QSignalSpy treeChanged(m_page.get(), &TcReader::meterTreeChanged);
  QStringList progress;
  QObject::connect(&m_page->Job(), &TCollectorJob::recordStored, m_page.get(),
                   [&] { progress << control<QLabel>(*m_page, "progress")->text(); });
  QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
  m_page->ReadData();
  EXPECT_TRUE(m_page->IsReading());
  EXPECT_EQ(m_page->Job().State().FOffOnReal(), TReadingState::acReading);
  ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));

  EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("OFF"));
  EXPECT_EQ(treeChanged.count(), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM COUNTER WHERE TYPE = 5")), 2);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")), 6);
  // While the second meter was replayed, the page showed the dump's size, the meter and the count.
  ASSERT_EQ(progress.size(), 6);
  EXPECT_TRUE(progress.last().contains(QStringLiteral("[0010000002]"))) << progress.last().toStdString();
  EXPECT_TRUE(progress.last().contains(QStringLiteral("Записей сохранено: 6"))) << progress.last().toStdString();
  EXPECT_TRUE(progress.last().contains(QStringLiteral("Прочитано байт дампа: "))) << progress.last().toStdString();

  const QStringList dumps = treeTexts();
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_TRUE(dumps[0].startsWith(QStringLiteral("Обработка данных прибора Сборщик "))) << dumps[0].toStdString();
  EXPECT_EQ(treeTexts(tree().model()->index(0, 0)), Summaries());

  // A second read is a new dump, listed first.
  readToTheEnd();
  ASSERT_EQ(tree().model()->rowCount(), 2);
  EXPECT_EQ(tree().model()->index(0, 0).data(TDumpTreeModel::BidRole).toLongLong(), 2);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")), 6);
}

TEST_F(CollectorPageTest, TheWriteRunSendsTheDepthPlusOneAndErasesOnlyWhenConfirmed) {
  const struct {
    const char *name;
    bool clear;
    QMessageBox::StandardButton answer;
    QByteArray sent;
  } cases[] = {
      {"erase confirmed", true, QMessageBox::Yes, "rov+init=6\nrov+fmt\n"},
      {"erase refused", true, QMessageBox::No, ""},
      // Enter takes the default answer, which must keep the data.
      {"Enter on the question", true, QMessageBox::NoButton, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString commands = dir.filePath(QStringLiteral("commands.log"));
    test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--log"), commands});
    open(sim.address());
    control<QCheckBox>(*m_page, "cbClear")->setChecked(c.clear);
    QLineEdit *depth = control<QLineEdit>(*m_page, "cDays");
    QTest::keyClicks(depth, QStringLiteral("5x"));
    EXPECT_EQ(depth->text(), QStringLiteral("5")); // digits only
    QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
    test::answerNextModal([&](QWidget *box) {
      if (c.answer == QMessageBox::NoButton)
        QTest::keyClick(box, Qt::Key_Return);
      else
        qobject_cast<QMessageBox *>(box)->button(c.answer)->click();
    });
    control<QPushButton>(*m_page, "WriteData")->click();
    if (c.answer == QMessageBox::Yes) {
      EXPECT_EQ(m_page->Job().State().FOffOnReal(), TReadingState::acWriting);
      ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));
      EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("OFF"));
    }
    EXPECT_FALSE(ReadingActive);
    QFile file(commands);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), c.sent);
  }
}

// The operator moves the collector to another port in the parameter list (the tree's record, not
// the page's) after the page was opened: each run goes to the port stored now.
TEST_F(CollectorPageTest, EveryRunGoesToThePortStoredWhenItStarts) {
  const struct {
    const char *name;
    bool write;
  } cases[] = {{"write run", true}, {"read", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString oldCommands = dir.filePath(QStringLiteral("old.log"));
    const QString newCommands = dir.filePath(QStringLiteral("new.log"));
    QStringList oldArgs = collectorArgs(1), newArgs = collectorArgs(1);
    test::SimProcess oldSim(oldArgs << QStringLiteral("--log") << oldCommands);
    test::SimProcess newSim(newArgs << QStringLiteral("--log") << newCommands);
    open(oldSim.address());
    TCounterData treeRecord;
    ASSERT_TRUE(LoadCounterRow(m_temp.db(), m_collector.ID, treeRecord));
    TMeterParameters parameters(m_temp.db());
    parameters.SetRecord(&treeRecord);
    ASSERT_EQ(parameters.Rows().front().kind, orCOMPort);
    ASSERT_EQ(parameters.NewText(0, newSim.address()), TMeterParameters::NewTextResult::Accepted);

    QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
    if (c.write) {
      control<QCheckBox>(*m_page, "cbClear")->setChecked(true);
      control<QLineEdit>(*m_page, "cDays")->setText(QStringLiteral("5"));
      test::answerNextMessageBox(QMessageBox::Yes);
      control<QPushButton>(*m_page, "WriteData")->click();
    } else {
      m_page->ReadData();
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));
    EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("OFF"));
    const auto arrivedAt = [](const QString &path) {
      QFile log(path);
      return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("(no log)");
    };
    EXPECT_EQ(arrivedAt(oldCommands), QByteArray()) << "nothing reaches the port the page was opened with";
    const QByteArray arrived = arrivedAt(newCommands);
    if (c.write)
      EXPECT_EQ(arrived, QByteArray("rov+init=6\nrov+fmt\n"));
    else
      EXPECT_FALSE(arrived.isEmpty());
  }
  // The read's dump came from the new port and was stored.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 1);
}

TEST_F(CollectorPageTest, ASilentCollectorEndsWithTheErrorPictureAndNothingStoredAndBlocksOtherReads) {
  test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--no-answer")});
  open(sim.address());
  test::LogCapture log;
  QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
  m_page->ReadData();
  // One read at a time in the whole program: a second page of the collector starts nothing.
  TcReader other(m_collector, m_temp.db());
  other.ReadData();
  EXPECT_FALSE(other.IsReading());
  EXPECT_EQ(other.StatusPictureName(), QStringLiteral("OFF"));
  ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));
  LogThread->WaitUntilShown();
  EXPECT_TRUE(log.lines().contains(QStringLiteral("Идет чтение другого счетчика.")));
  EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("ONERROR"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 0);
  EXPECT_EQ(tree().model()->rowCount(), 0);
}

TEST_F(CollectorPageTest, ADumpReplayedAgainFromTheTreeAddsNoDuplicates) {
  test::SimProcess sim(collectorArgs(2));
  open(sim.address());
  readToTheEnd();
  const int stored = count(QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA"));
  // The operator picks a meter of the dump and replays the dump again.
  tree().setCurrentIndex(tree().model()->index(1, 0, tree().model()->index(0, 0)));
  QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
  QSignalSpy treeChanged(m_page.get(), &TcReader::meterTreeChanged);
  control<QAction>(*m_page, "ReplayAgain")->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));
  EXPECT_EQ(m_page->StatusPictureName(), QStringLiteral("OFF"));
  EXPECT_EQ(treeChanged.count(), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")), stored);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 1);
  EXPECT_EQ(treeTexts(tree().model()->index(0, 0)), Summaries());
}

TEST_F(CollectorPageTest, ClosingDuringAReadStopsItForGoodAndKeepsWhatWasStored) {
  const struct {
    const char *name;
    bool duringReplay;
    int heatCalculators; // started before the stop
  } cases[] = {
      // The part of the dump that came is kept, to be replayed from the list.
      {"during the transfer", false, 0},
      // The first meter's run ends after its stored records; no other meter is started.
      {"during the replay", true, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The transfer case leaves only its dump behind.
    m_temp.db().UpdateIBQuery(QStringLiteral("DELETE FROM BIGDATA"));
    test::SimProcess sim({QStringLiteral("collector"), QStringLiteral("--pty"), QStringLiteral("--meters"),
                          QStringLiteral("3"), QStringLiteral("--days"), QStringLiteral("20"),
                          QStringLiteral("--hours"), QStringLiteral("0")});
    open(sim.address());
    QSignalSpy finished(m_page.get(), &TAbstructCounterForm::readFinished);
    if (c.duringReplay)
      QObject::connect(&m_page->Job(), &TCollectorJob::recordStored, m_page.get(),
                       [this] { m_page->StopBeforeClose(); });
    else
      QObject::connect(&m_page->Job(), &TCollectorJob::dumpProgress, m_page.get(),
                       [this] { m_page->StopBeforeClose(); });
    m_page->ReadData();
    ASSERT_TRUE(test::waitUntil([&] { return finished.count() == 1; }, 30000));
    EXPECT_FALSE(m_page->IsReading());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BIGDATA")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM COUNTER WHERE TYPE = 5")), c.heatCalculators);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZRV2DAYSDATA")) > 0, c.duringReplay);
  }
}

TEST_F(CollectorPageTest, ThePageWithTwoDumps) {
  test::SimProcess sim(collectorArgs(2));
  open(sim.address());
  readToTheEnd();
  readToTheEnd();
  m_page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
  EXPECT_EQ(tree().model()->rowCount(), 2);
  EXPECT_TRUE(tree().isExpanded(tree().model()->index(0, 0)));
  const QImage shot = m_page->grab().toImage();
  ASSERT_TRUE(shot.save(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../zrv2reader-collector-page.png"))));
  // The page's own colour at its bottom-left corner of the header, between picture and tree.
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(225, 250, 228));
}

} // namespace
