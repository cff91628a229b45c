#pragma once
// zrv2cli consumption --place ID --from DATE --to DATE [--format csv|json]: per heat calculator of
// the place its readings at the period's start and end and what each counter counted, as its
// statement has them.

#include <QStringList>

class CliContext;

int runConsumptionCommand(CliContext &context, const QStringList &args);
