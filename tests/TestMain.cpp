// main() of every test program: the application object its tests need (a QCoreApplication for
// database drivers and queued calls, a QGuiApplication for painting, a QApplication for widgets).

#include "DisplayLocale.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(ZRV2_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(ZRV2_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv) {
  // The build lists each program's tests by running it outside CTest, where no platform is set.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Each test program keeps the database engine's lock files to itself (the programs it starts
  // inherit them), so that a test program killed mid-run never leaves others waiting on its locks.
  QTemporaryDir lockFolder;
  if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder.path()));
  // zrv2cli speaks the language of the database's options; the programs the tests start speak
  // English unless a test asks for another.
  if (qEnvironmentVariableIsEmpty("ZRV2_LANGUAGE"))
    qputenv("ZRV2_LANGUAGE", "English");
  TestApplication app(argc, argv);
  // The tests expect dates and numbers in the locale the programs they start use.
  ApplyDisplayLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
