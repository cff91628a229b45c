// The application object the code under test expects (its folders, event dispatch and, for the
// report layout, fonts on the offscreen platform), made once before the first input.

#ifdef ZRV2_FUZZ_GUI
#include <QGuiApplication>
using FuzzApplication = QGuiApplication;
#else
#include <QCoreApplication>
using FuzzApplication = QCoreApplication;
#endif

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
#ifdef ZRV2_FUZZ_GUI
  qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  static FuzzApplication application(*argc, *argv);
  return 0;
}
