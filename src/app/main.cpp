// zrv2reader: the heat-meter reader's main window.

#include "DisplayLocale.h"
#include "LocalTimeZone.h"
#include "QtTranslation.h"
#include "TLanguageManager.h"
#include "TReaderApplication.h"
#include "TZRV2Reader.h"

#include <QString>
#include <cstdio>

namespace {

const char *const kUsage =
    "usage: zrv2reader [--database PATH] | --help | --version\n"
    "\n"
    "--database PATH names the database file (default: PLINT.HDB beside the program when that\n"
    "folder holds it or is a build tree, else ~/.local/share/zrv2/PLINT.HDB), or host:/path on a\n"
    "Firebird server. ZRV2_DB_USER and ZRV2_DB_PASSWORD set the login.\n";

} // namespace

int main(int argc, char *argv[]) {
  ReadLocalTimeZoneOnce();
  // The arguments are read before the application object exists, so that --help and mistakes
  // are answered without a display.
  QString databasePath;
  for (int i = 1; i < argc; ++i) {
    const QString option = QString::fromLocal8Bit(argv[i]);
    if (option == QLatin1String("--database") && i + 1 < argc) {
      databasePath = QString::fromLocal8Bit(argv[++i]);
    } else if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (option == QLatin1String("--version")) {
      std::puts("zrv2reader " ZRV2_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "zrv2reader: unknown argument %s\n%s", argv[i], kUsage);
      return 2;
    }
  }

  TReaderApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("zrv2reader"));
  // The language folder is read before any window exists; until the saved language is applied,
  // questions asked at start (create the database?) speak the built-in one.
  UseQtTranslation(LanguageLocaleName());

  TZRV2Reader window(databasePath);
  window.showMaximized();
  return app.exec();
}
