/*
 * Puts a filter before the current Qt message handler that drops messages by category or opening
 * words and hands on the rest.
 */
#include "QtMessageFilter.h"

#include <QString>
#include <QtGlobal>
#include <cstring>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's warnings about its environment rather than the user's work.
bool isQtChatter(const QMessageLogContext &context, const QString &text) {
  if (context.category && std::strncmp(context.category, "qt.", 3) == 0)
    return true;
  for (const char *prefix : {"QStandardPaths:", "QPainter", "QFont", "QPA", "This plugin does not support"})
    if (text.startsWith(QLatin1String(prefix)))
      return true;
  return false;
}

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  // A fatal message passes even when it matches, as Qt ends the program after it.
  if (type != QtFatalMsg && isQtChatter(context, text))
    return;
  previousHandler(type, context, text);
}

} // namespace

void InstallQtMessageFilter() {
  // Install once: a second call would make filterMessage its own predecessor and recurse without
  // end.
  previousHandler = qInstallMessageHandler(filterMessage);
}
