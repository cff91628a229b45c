#include "HeatReportFields.h"

namespace {
QStringList split(const char *names) {
  return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

// REALRTON is declared too: the header answers it, and without it the latest reading could not
// show the powered time that the start and end readings show. ABONENT (the subscriber texts as one
// line), ARCHIVE (what the period's archive holds, missing days included) and MADE (when and by
// which version the statement was made) are the statement's own, and so are the rows' NOTE (what
// the operator reads of a counter that rolled over, restarted or went back, and of days without a
// record), FLAG (the same as fixed tokens for programs) and GAPDAYS (how many days without a
// record the row covers).
QStringList ShapkaFields() {
  return split("S PO SREAL POREAL SPOMONTH TYPE NUMBER CONFIG NAME MASK BEFORES "
               "BEFOREE1 BEFOREE2 BEFOREV1 BEFOREV2 BEFOREV3 BEFOREV4 BEFOREV5 BEFORETON "
               "BEFORETRUN1 BEFORETRUN2 AFTERE1 AFTERE2 AFTERV1 AFTERV2 AFTERV3 AFTERV4 AFTERV5 "
               "AFTERTON AFTERTRUN1 AFTERTRUN2 REALRE1 REALRE2 REALRV1 REALRV2 REALRV3 REALRV4 "
               "REALRV5 REALRTON REALRTRUN1 REALRTRUN2 EINFO VINFO1 VINFO2 VINFO3 VINFO4 VINFO5 "
               "TIMEINFO VORM1 VORM2 VORM3 VORM4 VORM5 LASTDATE PINFO DAYS T5 T5VALUE "
               "ABONENT_NAME ABONENT_ADRESS ABONENT_PHONE RASHOD_DOGOVOR RASHOD_MIN RASHOD_MAX "
               "ONE_CANAL_NAME TWO_CANAL_NAME ABONENT ARCHIVE MADE");
}

QStringList Kanal1Fields() {
  return split("DT ONLYDT E1 E2 V1 V2 V1V2 V3 V4 V3V4 V5 T1 T2 T1T2 T3 T4 T5 T3T4 "
               "PP1 PP2 PP3 PP4 PP5 TRUN1 TRUN2 TON NOTE FLAG GAPDAYS");
}
