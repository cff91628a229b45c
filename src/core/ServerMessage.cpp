/*
 * Both texts are trimmed, so a server message of blanks counts as empty.
 */
#include "ServerMessage.h"

QString ServerMessage(const QSqlError &error) {
  QString text = error.databaseText().trimmed();
  if (text.isEmpty())
    text = error.text().trimmed();
  return text;
}
