#pragma once
// The colours and widths of the chart lines (LINESINFO): one row per stored field (FTYPE 0, FID
// the field's mask) and per computed column (FTYPE 1, FID its type). The options dialog and
// `zrv2cli colors` edit them, the chart draws with them.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class TCounterDB;

enum TLineStyleKind : int16_t { lsStoredField = 0, lsComputedColumn = 1 };

struct TLineStyle {
  int64_t FID = 0;
  int16_t FTYPE = lsStoredField;
  int64_t COLOR = 0; // 0x00BBGGRR, as stored
  int16_t WIDTH = 0; // 0-4; the lists show WIDTH + 1, the chart uses it as the pen width
};

inline constexpr int LineWidthCount = 5;

// Every row: the stored fields by FID, then the computed columns by FID.
std::vector<TLineStyle> LoadLineStyles(TCounterDB &db);
// The row of one line, or nothing when LINESINFO has none for it.
std::optional<TLineStyle> LoadLineStyle(TCounterDB &db, int64_t fid, int16_t ftype);
// Write one row's colour or width through at once. A width outside 0-4 raises
// std::invalid_argument and writes nothing.
void SetLineColor(TCounterDB &db, int64_t fid, int16_t ftype, int64_t color);
void SetLineWidth(TCounterDB &db, int64_t fid, int16_t ftype, int width);

// What the line stands for: the stored field's column title without unit, or the computed
// column's name.
QString LineStyleParameter(const TLineStyle &style);

// A stored colour as #RRGGBB, and back (nullopt for a text that is no such colour).
QString LineColorText(int64_t color);
std::optional<int64_t> LineColorFromText(const QString &text);
