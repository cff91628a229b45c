#include "CommandUsage.h"

#include "TLanguageManager.h"

QString CommandUsage(const char *synopsis) {
  // "вызов:" is as long as "usage:", so the synopsis' continuation lines stay aligned.
  return LanguageManager()
      .Get(QStringLiteral("clCommandUsage"), QStringLiteral("вызов: zrv2cli %1"))
      .arg(QString::fromUtf8(synopsis));
}
