#pragma once
// The fields of the heat-consumption report's two datasets: what the template rep/zrv2k1.fr3 may
// refer to and what the datasets that feed it declare.

#include <QStringList>

// The header: one record with the meter, the period and the readings at its start and end.
QStringList ShapkaFields();
// The rows: one record per step from one stored record to the next, and one per span of the
// period's days before the first or after the last record.
QStringList Kanal1Fields();
