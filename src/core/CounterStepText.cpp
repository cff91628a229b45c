/*
 * Turns a CounterStepKind into a fixed token or into a translated note with a Russian fallback.
 * Neither switch has a default, so a kind added to the enum without a case here yields an empty
 * string, just as a plain count does.
 */
#include "CounterStepText.h"

#include "TLanguageManager.h"

QString CounterStepToken(CounterStepKind kind) {
  switch (kind) {
  case CounterStepKind::RollOver: return QStringLiteral("rollover");
  case CounterStepKind::Restart: return QStringLiteral("restart");
  case CounterStepKind::WentBack: return QStringLiteral("decrease");
  case CounterStepKind::Counted: break;
  }
  return {};
}

QString CounterStepNote(CounterStepKind kind, const QString &wentBackBy) {
  const TLanguageManager &language = LanguageManager();
  switch (kind) {
  case CounterStepKind::RollOver:
    return language.Get(QStringLiteral("cwStepRollOver"), QStringLiteral("переход через ноль"));
  case CounterStepKind::Restart:
    return language.Get(QStringLiteral("cwStepRestart"), QStringLiteral("счётчик начат заново"));
  case CounterStepKind::WentBack:
    // The amount replaces %1, so a translation has to keep that marker.
    return language.Get(QStringLiteral("cwStepWentBack"), QStringLiteral("счётчик уменьшился на %1")).arg(wentBackBy);
  case CounterStepKind::Counted: break;
  }
  return {};
}
