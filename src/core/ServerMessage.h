#pragma once
// The text a DatabaseError carries for an error of the driver: the server's own message, or the
// driver's when the server said nothing.

#include <QSqlError>
#include <QString>

QString ServerMessage(const QSqlError &error);
