#include "CliApplication.h"

#include <QGuiApplication>
#include <cstring>

namespace {

// The command word: the first argument that is not a global option (nor --database's value).
const char *commandName(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--database") == 0)
      ++i;
    else if (std::strncmp(argv[i], "--", 2) != 0)
      return argv[i];
  }
  return "";
}

} // namespace

std::unique_ptr<QCoreApplication> CreateCliApplication(int &argc, char **argv) {
  if (std::strcmp(commandName(argc, argv), "report") != 0)
    return std::make_unique<QCoreApplication>(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QGuiApplication>(argc, argv);
}
