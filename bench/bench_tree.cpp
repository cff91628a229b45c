// The meter tree of a large hierarchy: `zrv2cli tree` over 20 000 heat calculators against isql
// selecting and printing the same rows, the main window's start-up over 5 000 with the tree
// load alone beside it, and `zrv2cli read ID` of one meter's current values from a simulator over
// 20 000 meters against the same read over 10. A tenth of the meters have a higher ID than their place, so the load also
// moves devices under places that came later.

#include "DatabaseCreation.h"
#include "FirebirdEnvironment.h"
#include "MedianRatios.h"
#include "Options.h"
#include "TInterbaseDB.h"
#include "TMeterTreeModel.h"
#include "TZRV2Reader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringBuilder>
#include <QTemporaryDir>
#include <QTreeView>
#include <map>
#include <memory>

namespace {

constexpr int kPlaces = 100;
constexpr int kLatePlaces = 10;

QString programPath(const char *name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// A database of `meters` heat calculators under kPlaces places made first and kLatePlaces made
// after them (IDs are handed out in insertion order from 1).
struct Hierarchy {
  explicit Hierarchy(int meters) {
    settings = DatabaseSettingsFor(QDir(dir.path()).filePath(QStringLiteral("PLINT.HDB")));
    CreateDatabase(settings, QCoreApplication::applicationDirPath() + QStringLiteral("/create_database.sql"));
    TInterbaseDB db(settings);
    const int firstLatePlace = kPlaces + meters + 1;
    QStringList batch;
    const auto flush = [&](bool always) {
      if (batch.size() == 200 || (always && !batch.isEmpty())) {
        db.UpdateListQuery(QStringList{QStringLiteral("EXECUTE BLOCK AS BEGIN")} + batch +
                           QStringList{QStringLiteral("END")});
        batch.clear();
      }
    };
    const auto place = [&](int i) {
      batch << QStringLiteral(
                   "INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE) VALUES ('Place %1', 0, '0', 0, 0);")
                   .arg(i);
      flush(false);
    };
    for (int i = 0; i < kPlaces; ++i)
      place(i);
    for (int i = 0; i < meters; ++i) {
      const int parent = i % 10 == 9 ? firstLatePlace + i % kLatePlaces : 1 + i % kPlaces;
      batch << QStringLiteral("INSERT INTO COUNTER (NAME, NODE, NUMBER, ADDRESS, TYPE, LINETYPE, COMPORT) VALUES "
                              "('Meter %1', %2, '%3', 1, 5, 1, '/dev/ttyS0');")
                   .arg(meters - i)
                   .arg(parent)
                   .arg(10000000 + i);
      flush(false);
    }
    for (int i = 0; i < kLatePlaces; ++i)
      place(kPlaces + i);
    flush(true);
  }

  QTemporaryDir dir;
  DatabaseSettings settings;
};

Hierarchy &hierarchy(int meters) {
  static std::map<int, std::unique_ptr<Hierarchy>> made;
  auto &one = made[meters];
  if (!one)
    one = std::make_unique<Hierarchy>(meters);
  return *one;
}

void runToEnd(QProcess &process, const QString &program, const QStringList &arguments, benchmark::State &state) {
  process.start(program, arguments);
  process.closeWriteChannel();
  process.waitForFinished(600000);
  if (process.exitCode() != 0 || process.readAllStandardOutput().size() < 100000)
    state.SkipWithError(qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
}

// A simulated heat calculator on loopback TCP, the one that the first meter of each hierarchy
// reads from (its serial number is that meter's).
struct Simulator {
  QProcess process;
  QString port;
  Simulator() {
    process.start(programPath("zrv2sim"), {"meter", "--tcp", "0", "--address", "5", "--number", "10000000", "--days",
                                           "2", "--hours", "2", "--start", "2026-03-10T12:00"});
    process.waitForReadyRead(10000);
    port = QString::fromLocal8Bit(process.readLine()).trimmed().section(QLatin1Char(':'), 1);
  }
  ~Simulator() {
    process.kill();
    process.waitForFinished(5000);
  }
};

void BM_CliReadOne(benchmark::State &state) {
  static Simulator sim;
  Hierarchy &h = hierarchy(int(state.range(0)));
  const QString meter = QString::number(kPlaces + 1);
  {
    TInterbaseDB db(h.settings);
    db.UpdateIBQuery(QStringLiteral("UPDATE COUNTER SET LINETYPE=3, ADDRESS=5, IP4ADRES='127.0.0.1', IP4PORT=") %
                     sim.port % QStringLiteral(" WHERE ID=") % meter % QLatin1Char(';'));
  }
  QProcess setup;
  setup.start(programPath("zrv2cli"), {QStringLiteral("--database"), h.settings.path, QStringLiteral("options"),
                                       QStringLiteral("reads=current")});
  setup.waitForFinished(60000);
  for (auto _ : state) {
    QProcess cli;
    cli.start(programPath("zrv2cli"), {QStringLiteral("--database"), h.settings.path, QStringLiteral("read"), meter});
    cli.waitForFinished(600000);
    if (cli.exitCode() != 0)
      state.SkipWithError(qPrintable(QString::fromLocal8Bit(cli.readAllStandardError())));
  }
}

void BM_CliTree(benchmark::State &state) {
  Hierarchy &h = hierarchy(int(state.range(0)));
  for (auto _ : state) {
    QProcess cli;
    runToEnd(cli, programPath("zrv2cli"), {QStringLiteral("--database"), h.settings.path, QStringLiteral("tree")},
             state);
  }
}

// The same columns of the same rows, selected and printed by isql.
void BM_IsqlSelect(benchmark::State &state) {
  Hierarchy &h = hierarchy(int(state.range(0)));
  const QString script = h.dir.filePath(QStringLiteral("select.sql"));
  QFile file(script);
  file.open(QIODevice::WriteOnly);
  file.write("SELECT a.ID,a.NODE,a.TYPE,a.NAME,a.NUMBER,a.ADDRESS,a.PARITY,a.DATABITS,a.STOPBITS,a.BOUDRATE,a.DTR,"
             "a.RTS,a.COMPORT,a.RDLIST,a.LASTREAD,a.READINTERVAL,a.LINETYPE,a.LINEID,a.PHONE,a.IP4ADRES,a.IP4PORT,"
             "a.ETYPE FROM COUNTER a order by a.id;\n");
  file.close();
  for (auto _ : state) {
    QProcess isql;
    runToEnd(isql, QStringLiteral("isql-fb"),
             {QStringLiteral("-q"), QStringLiteral("-user"), h.settings.user, QStringLiteral("-password"),
              h.settings.password, QStringLiteral("-i"), script, h.settings.path},
             state);
  }
}

// What the window does with the tree when it opens: load, sort, show.
void BM_TreeLoad(benchmark::State &state) {
  Hierarchy &h = hierarchy(int(state.range(0)));
  TInterbaseDB db(h.settings);
  TMeterTreeModel tree;
  QTreeView view;
  view.setModel(&tree);
  view.resize(300, 800);
  view.show();
  for (auto _ : state) {
    tree.LoadCounterTree(db, TMeterTreeModel::lmAll);
    tree.SortByName();
    FocusNodeByID(*view.selectionModel(), int64_t(kPlaces) + 1);
    view.viewport()->repaint();
  }
  state.counters["nodes"] = double(tree.NodesInTreeOrder().size());
}

// From the constructor to the painted window.
void BM_WindowStartUp(benchmark::State &state) {
  Hierarchy &h = hierarchy(int(state.range(0)));
  for (auto _ : state) {
    TZRV2Reader window(h.settings.path);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    window.repaint();
  }
}

BENCHMARK(BM_IsqlSelect)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CliTree)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CliReadOne)->Arg(10)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TreeLoad)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStartUp)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PrepareFirebirdEnvironment();
  return RunBenchmarksWithBounds(
      argc, argv, {{"BM_CliTree/20000", "BM_IsqlSelect/20000", 1.2}, {"BM_CliReadOne/20000", "BM_CliReadOne/10", 1.1}},
      {{"BM_WindowStartUp/5000", 400}, {"BM_TreeLoad/5000", 400}});
}
