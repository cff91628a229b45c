/*
 * Tidies the raw arguments; splitting has to come first for TakeDatabaseOption to find a path
 * typed as --database=PATH.
 */
#include "CommandLine.h"

QStringList SplitOptionValues(const QStringList &args) {
  QStringList split;
  for (const QString &arg : args) {
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    // The first = parts the two: --a=b=c gives --a and b=c, while --=x stays whole.
    if (arg.startsWith(QLatin1String("--")) && equals > 2) {
      split << arg.left(equals) << arg.mid(equals + 1);
      continue;
    }
    split << arg;
  }
  return split;
}

bool TakeDatabaseOption(QStringList &args, QString &path) {
  for (qsizetype at; (at = args.indexOf(QStringLiteral("--database"))) >= 0;) {
    if (at + 1 >= args.size())
      return false;
    // The value goes first, so that at still points to the option.
    path = args.takeAt(at + 1);
    args.removeAt(at);
  }
  return true;
}
