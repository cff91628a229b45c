/*
 * Builds the column list of a meter and table type from database rows, places computed columns
 * behind the stored fields they derive from, titles columns and writes width and visibility edits
 * back. LoadFieldInfo reads the stored rows first and then, except for current values, walks the
 * list and has InsertAutoField add the computed ones. The unit code carried by an item chooses
 * between the volume and mass variants of computed types and titles, and selects the unit suffix.
 * Stored and computed items live in different tables, so the save functions pick the table by the
 * kind of item.
 */
#include "ColumnModel.h"

#include "DatabaseError.h"
#include "Enumerations.h"
#include "FieldCatalogue.h"
#include "Options.h"
#include "SqlText.h"
#include "TCounterDB.h"
#include "TLanguageManager.h"

#include <QStringBuilder>
#include <array>

namespace {

// A field counts volume in m3 when its unit code is below 27, else mass.
bool isVolumeKind(uint8_t unitCode) {
  return unitCode < 27;
}

// The computed type to use when the source field counts volume and the one when it counts mass;
// both index kComputedNames. Sources without a mass twin repeat the same number.
struct ComputedColumn {
  int16_t volumeType;
  int16_t massType;
};

// Ties a field index, as FieldIndexOfMask gives it, to at most two computed columns. They appear
// in the table in the order listed here.
struct ComputedAfter {
  int sourceIndex;
  std::array<ComputedColumn, 2> columns; // type 0 ends the list
};

// The computed columns that follow each source field, in order.
constexpr std::array<ComputedAfter, 13> kComputedColumns = {{
    {1, {{{2, 2}, {0, 0}}}},     // E1: dE1
    {2, {{{3, 3}, {1, 1}}}},     // E2: dE2, E1 + E2
    {3, {{{4, 4}, {0, 0}}}},     // E3: dE3
    {4, {{{5, 10}, {0, 0}}}},    // V1: dV1 / dM1
    {5, {{{6, 11}, {0, 0}}}},    // V2: dV2 / dM2
    {6, {{{20, 22}, {19, 21}}}}, // SUBV2: dV12+, dV12- / dM12+, dM12-
    {7, {{{7, 12}, {0, 0}}}},    // V3
    {8, {{{8, 13}, {0, 0}}}},    // V4
    {9, {{{9, 14}, {0, 0}}}},    // V5
    {31, {{{15, 15}, {0, 0}}}},  // TON: dH3
    {32, {{{16, 16}, {0, 0}}}},  // TRUN: dH
    {33, {{{17, 17}, {0, 0}}}},  // TRUN1: dH1
    {34, {{{18, 18}, {0, 0}}}},  // TRUN2: dH2
}};

// Indexed by computed type, so the order must agree with the numbers in kComputedColumns. Entry 0
// stays empty because type 0 means no column.
const std::array<const char *, kComputedColumnCount + 1> kComputedNames = {
    "",    "E1 + E2", "dE1", "dE2", "dE3", "dV1", "dV2", "dV3",   "dV4",   "dV5",   "dM1",  "dM2",
    "dM3", "dM4",     "dM5", "dH3", "dH",  "dH1", "dH2", "dV12-", "dV12+", "dM12-", "dM12+"};

// Runs an insert of a column row; one that meets the row's unique constraint found the row stored
// by another program first, which is as good.
void insertColumnRow(TCounterDB &db, const QString &insert, const QVariantList &values, const char *constraint) {
  try {
    db.UpdatePrepared(insert, values);
  } catch (const DatabaseError &error) {
    // The quotes belong to the match: without them FIELDINFO_COLUMN would also be found inside
    // AUTOFIELDINFO_COLUMN. An error that does not name the expected constraint is thrown on to
    // the caller.
    if (!error.message().contains(QLatin1Char('"') + QLatin1String(constraint) + QLatin1Char('"')))
      throw;
  }
}

} // namespace

// The field is recognised by its catalogue index, not by its name. Index 6, which lies between V2
// and V3, has no member here and falls to the default.
void TUnitCodes::SetRazr(uint8_t unitCode, uint64_t mask) {
  switch (FieldIndexOfMask(mask)) {
  case 4: FV1Razr = unitCode; break;
  case 5: FV2Razr = unitCode; break;
  case 7: FV3Razr = unitCode; break;
  case 8: FV4Razr = unitCode; break;
  case 18: FT1Razr = unitCode; break;
  case 19: FT2Razr = unitCode; break;
  case 20: FT3Razr = unitCode; break;
  case 21: FT4Razr = unitCode; break;
  default: break;
  }
}

QString ComputedColumnName(int16_t autoType) {
  // The check keeps the index inside the table, whose valid types run from 1 to 22.
  if (autoType < 1 || autoType > kComputedColumnCount)
    return {};
  return QString::fromLatin1(kComputedNames[size_t(autoType)]);
}

void LoadFieldInfo(TUnitCodes *unitCodes, int64_t meterId, TCounterDB &db, uint16_t tableType,
                   TFieldInfoCollection &list) {
  // Returning here also leaves unitCodes untouched, so a caller that wants the codes must pass an
  // empty list.
  if (!list.IsEmpty())
    return;
  // Prepared with parameters: a batch of many meters prepares it once.
  SelectCursor q = db.Select(
      QStringLiteral("SELECT FIELDINFO.FTYPE, FIELDINFO.NAME, FIELDINFO.NUM, FIELDINFO.WIDTH, FIELDINFO.VISIBLE, "
                     "FIELDINFO.RAZR FROM FIELDINFO WHERE FIELDINFO.CID=? and FIELDINFO.TABLETYPE=? "
                     "ORDER BY FIELDINFO.NUM;"),
      {qlonglong(meterId), int(tableType)});
  for (; !q->Eof(); q->Next()) {
    TFieldInfo &item = list.Add();
    item.fType = uint64_t(q->Field(0).AsInt64());
    item.FName = q->Field(1).AsTrimString();
    item.FNum = uint8_t(q->Field(2).AsShort());
    item.FWidth = q->Field(3).AsInteger();
    item.FVisible = uint8_t(q->Field(4).AsShort());
    item.FRazr = uint8_t(q->Field(5).AsShort());
    // Zero marks a stored field; computed columns carry their type, 1 or higher, in this member.
    item.FAutoType = 0;
    if (unitCodes)
      unitCodes->SetRazr(item.FRazr, item.fType);
  }
  // The first query is finished before InsertAutoField runs its own statements on the same
  // database.
  q.Close();
  if (tableType == tblCurrent)
    return;

  // The list grows while it is walked, so the count is read again on every pass.
  for (int position = 0; position < list.Count(); ++position) {
    const int k = FieldIndexOfMask(list[position].fType);
    if (list[position].IsComputed())
      continue;
    for (const ComputedAfter &after : kComputedColumns) {
      if (after.sourceIndex != k)
        continue;
      const uint8_t unitCode = list[position].FRazr;
      for (const ComputedColumn &column : after.columns) {
        // Energy and time sources list the same type twice, so the unit code matters only for the
        // volume channels. V1 with code 21 gets type 5 (dV1), with code 28 type 10 (dM1); SUBV2
        // with code 21 gets types 20 and 19, dV12+ before dV12-.
        const int16_t type = isVolumeKind(unitCode) ? column.volumeType : column.massType;
        if (type == 0)
          break;
        // Advancing the position first puts the column right behind its source or behind the
        // computed column inserted before it. With V1 at position 4, dV1 goes to 5 and the outer
        // loop continues at 6, where the next stored field now stands.
        InsertAutoField(list, ++position, type, ComputedColumnName(type), unitCode, meterId, db, tableType);
      }
    }
  }
}

// Fills the new item with defaults first, then replaces width and visibility if a row is stored.
// When none is, the defaults stay in the list and a row is inserted, so later width and visibility
// updates have a row to change.
void InsertAutoField(TFieldInfoCollection &list, int position, int16_t autoType, const QString &name, uint8_t unitCode,
                     int64_t meterId, TCounterDB &db, uint16_t tableType) {
  TFieldInfo &item = list.Insert(position);
  // Every computed column gets this same mask, so only FAutoType tells them apart.
  item.fType = 2;
  item.FName = name;
  item.FNum = 0;
  item.FWidth = TFieldInfo::ComputedColumnWidth;
  item.FVisible = 1;
  item.FRazr = unitCode;
  item.FAutoType = autoType;
  // Serves both statements: it selects the row and supplies the first three values of the insert,
  // in the order CID, TABLETYPE, FIELDTYPE.
  const QVariantList key{qlonglong(meterId), int(tableType), int(autoType)};
  SelectCursor q = db.Select(QStringLiteral("SELECT AUTOFIELDINFO.WIDTH, AUTOFIELDINFO.VISIBLE FROM AUTOFIELDINFO "
                                            "WHERE AUTOFIELDINFO.CID=? and AUTOFIELDINFO.TABLETYPE=? "
                                            "and AUTOFIELDINFO.FIELDTYPE=?;"),
                             key);
  const bool stored = !q->Eof();
  if (stored) {
    list[position].FWidth = q->Field(0).AsInteger();
    list[position].FVisible = uint8_t(q->Field(1).AsInteger());
  }
  q.Close();
  // Another program creating the row at the same moment gives it the same width and visibility.
  if (!stored)
    insertColumnRow(db,
                    QStringLiteral("INSERT INTO AUTOFIELDINFO (CID, TABLETYPE, FIELDTYPE, WIDTH, VISIBLE) "
                                   "VALUES (?, ?, ?, 80, 1);"),
                    key, kComputedColumnKey);
}

// NUM is the catalogue index plus one, so V1 with k = 4 is stored as 5, and LoadFieldInfo, which
// sorts by NUM, returns the fields in catalogue order. The index is not checked here: k must be a
// valid position in FieldCatalogue.
void InsertStoredColumn(TCounterDB &db, int64_t meterId, uint16_t tableType, int k, uint8_t unitCode) {
  const TFieldEntry &entry = FieldCatalogue[size_t(k)];
  insertColumnRow(db,
                  QStringLiteral("INSERT INTO FIELDINFO (CID, FTYPE, NAME, NUM, WIDTH, VISIBLE, TABLETYPE, RAZR) "
                                 "VALUES (?, ?, ?, ?, ?, 1, ?, ?);"),
                  {qlonglong(meterId), qlonglong(entry.mask),
                   QString::fromLatin1(entry.column.data(), qsizetype(entry.column.size())), k + 1,
                   TFieldInfo::StoredFieldWidth, int(tableType), int(unitCode)},
                  kStoredColumnKey);
}

// Chooses the title by field index, in the interface language where a text key exists, and appends
// the unit unless withoutUnit is set. Fields without a case, such as E1 to E3, keep defaultName.
QString ColumnTitle(uint8_t unitCode, const QString &defaultName, uint16_t tableType, bool withoutUnit,
                    uint8_t energyUnit, uint64_t mask) {
  const bool volume = isVolumeKind(unitCode);
  const TLanguageManager &language = LanguageManager();
  const auto text = [&language](const char *key, const char *russian) {
    return language.Get(QLatin1String(key), QString::fromUtf8(russian));
  };
  // A volume channel and its mass twin are named apart, so each has a key of its own.
  const auto kind = [&](const char *vKey, const char *v, const char *mKey, const char *m) {
    return volume ? text(vKey, v) : text(mKey, m);
  };
  const bool current = tableType == tblCurrent;
  QString title;
  switch (FieldIndexOfMask(mask)) {
  case 0: title = text("colDT", "ДАТА"); break;
  case 4: title = kind("colV1", "V1 под.к1", "colM1", "M1 под.к1"); break;
  case 5: title = kind("colV2", "V2 обр.к1", "colM2", "M2 обр.к1"); break;
  case 6: title = volume ? QStringLiteral("Vp") : QStringLiteral("Mp"); break;
  case 7: title = kind("colV3", "V3 под.к2", "colM3", "M3 под.к2"); break;
  case 8: title = kind("colV4", "V4 обр.к2", "colM4", "M4 обр.к2"); break;
  case 9: title = volume ? QStringLiteral("V5") : QStringLiteral("M5"); break;
  case 23: title = text("colP1", "p1 давл.под."); break;
  case 24: title = text("colP2", "p2 давл.обр."); break;
  case 25: title = text("colP3", "p3 давл.под."); break;
  case 26: title = text("colP4", "p4 давл.обр."); break;
  case 27: title = QStringLiteral("p5"); break;
  case 28: title = QStringLiteral("ER"); break;
  case 29: title = QStringLiteral("ER Q"); break;
  case 30: title = QStringLiteral("ER T"); break;
  case 31: title = text("colTON", "H3 Вр.пит."); break;
  // The running times shift by one field between table types: in current values fields 32 and 33
  // are H1 and H2, while in the archives 32 is the total H and 33 and 34 are H1 and H2. The keys
  // are therefore shared across different fields.
  case 32: title = current ? text("colTRUN1", "H1 Вр.к1") : text("colTRUN", "H Вр.общ."); break;
  case 33: title = current ? text("colTRUN2", "H2 Вр.к2") : text("colTRUN1", "H1 Вр.к1"); break;
  case 34: title = text("colTRUN2", "H2 Вр.к2"); break;
  case 36: title = text("colTSUM1", "H4 Вр.неиспр.к1"); break;
  case 37: title = text("colTSUM2", "H5 Вр.неиспр.к2"); break;
  case 38:
  case 39:
  case 40:
  // Fields 38 to 41 become HQ1 to HQ4; the group below turns 42 to 45 into Hq1 to Hq4 in the same
  // way.
  case 41: title = QStringLiteral("HQ%1").arg(FieldIndexOfMask(mask) - 37); break;
  case 42:
  case 43:
  case 44:
  case 45: title = QStringLiteral("Hq%1").arg(FieldIndexOfMask(mask) - 41); break;
  case 46: title = text("colT12MIN", "H6 Вр.t1t2 мин."); break;
  case 47: title = text("colT34MIN", "H7 Вр.t3t4 мин."); break;
  default: title = defaultName; break;
  }
  return withoutUnit ? title : title + UnitSuffix(unitCode, energyUnit);
}

// Only the codes listed have a kind. Any other, 31 for example, gives None, and UnitSuffix then
// adds nothing to the title.
TUnitKind UnitKindOf(uint8_t unitCode) {
  switch (unitCode) {
  case 0:
  case 5:
  case 6:
  case 7:
  case 8:
  case 13:
  case 14:
  case 15: return TUnitKind::Energy;
  case 19:
  case 20:
  case 21:
  case 22: return TUnitKind::Volume;
  case 27:
  case 28:
  case 29:
  case 30: return TUnitKind::Mass;
  case 32:
  case 36:
  case 116: return TUnitKind::Time;
  case 46: return TUnitKind::Power;
  case 62: return TUnitKind::VolumeFlow;
  case 86: return TUnitKind::MassFlow;
  case 89:
  case 93:
  case 101: return TUnitKind::Temperature;
  case 104: return TUnitKind::Pressure;
  default: return TUnitKind::None;
  }
}

// The suffix brings its own comma and space, so it can be appended directly: code 20 turns Vp into
// "Vp, m3". The energy unit comes from the caller, whereas the time unit is read from the global
// options at the moment of the call.
QString UnitSuffix(uint8_t unitCode, uint8_t energyUnit) {
  switch (UnitKindOf(unitCode)) {
  case TUnitKind::Energy: return QStringLiteral(", ") + EnergyUnitLabel(energyUnit);
  case TUnitKind::Volume: return QStringLiteral(", m3");
  case TUnitKind::Mass:
    return QStringLiteral(", ") + LanguageManager().Get(QStringLiteral("opTonne"), QStringLiteral("т"));
  case TUnitKind::Time: return QStringLiteral(", ") + TimeUnitLabel(Opt.TType);
  case TUnitKind::Power:
    return QStringLiteral(", ") + LanguageManager().Get(QStringLiteral("opKW"), QStringLiteral("кВт"));
  case TUnitKind::VolumeFlow: return QStringLiteral(", m3/h");
  case TUnitKind::MassFlow: return QStringLiteral(", t/h");
  case TUnitKind::Temperature: return QStringLiteral(", C");
  case TUnitKind::Pressure:
    return QStringLiteral(", ") + LanguageManager().Get(QStringLiteral("opKPa"), QStringLiteral("кПа"));
  case TUnitKind::None: break;
  }
  return {};
}

namespace {
// Computed columns are addressed by FIELDTYPE because their FNum is 0; stored ones by NUM. The
// column name goes into the statement text as it is, so it must be a fixed name from the code, as
// both callers pass. This only updates, so the row must already exist.
void saveColumnValue(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfo &item, const char *column,
                     int value) {
  if (item.IsComputed())
    db.UpdateIBQuery(QStringLiteral("UPDATE AUTOFIELDINFO SET AUTOFIELDINFO.") % QLatin1String(column) %
                     QStringLiteral("=") % SqlNumber(value) % QStringLiteral(" WHERE AUTOFIELDINFO.CID=") %
                     SqlNumber(meterId) % QStringLiteral(" and AUTOFIELDINFO.TABLETYPE=") % SqlNumber(tableType) %
                     QStringLiteral(" and AUTOFIELDINFO.FIELDTYPE=") % SqlNumber(item.FAutoType) % QStringLiteral(";"));
  else
    db.UpdateIBQuery(QStringLiteral("UPDATE FIELDINFO SET FIELDINFO.") % QLatin1String(column) % QStringLiteral("=") %
                     SqlNumber(value) % QStringLiteral(" WHERE FIELDINFO.CID=") % SqlNumber(meterId) %
                     QStringLiteral(" and FIELDINFO.TABLETYPE=") % SqlNumber(tableType) %
                     QStringLiteral(" and FIELDINFO.NUM=") % SqlNumber(item.FNum) % QStringLiteral(";"));
}
} // namespace

void SaveColumnWidth(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfo &item) {
  saveColumnValue(db, meterId, tableType, item, "WIDTH", item.FWidth);
}

void SaveColumnVisibility(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfo &item) {
  saveColumnValue(db, meterId, tableType, item, "VISIBLE", item.FVisible);
}

bool HasGridColumn(const TFieldInfo &item, uint16_t tableType) {
  constexpr int trun2Field = 34;
  // Index 34 is dropped only for stored fields of the current values; in the archives it keeps its
  // column.
  return !(tableType == tblCurrent && !item.IsComputed() && FieldIndexOfMask(item.fType) == trun2Field);
}

void SaveColumnVisibilities(TCounterDB &db, int64_t meterId, uint16_t tableType, const TFieldInfoCollection &list) {
  // Items without a grid column are skipped, so their stored visibility stays as it was. Each
  // remaining item costs one update statement.
  for (const TFieldInfo &item : list)
    if (HasGridColumn(item, tableType))
      SaveColumnVisibility(db, meterId, tableType, item);
}
