#pragma once
// An answer that does not fit one telegram: the meter ends each but the last with the record
// DIF 0x1F ("more records follow"), and the master joins the records of all of them.

#include "MBusDataRecords.h"

// Whether the telegram parsed into `parsed` (a fresh structure) ends with DIF 0x1F.
bool MoreRecordsFollow(const TDataVariable &parsed);
// Appends the records of `next` to `whole`, as many as it has room for.
void AppendRecords(TDataVariable &whole, const TDataVariable &next);
