// The chart line styles on a real database: the dialog's order, what each line stands for, the
// colour text of the command line, and writes that refuse a width the lists cannot show.

#include "LineStyles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(LineStyles, StoredFieldsComeFirstThenComputedColumnsEachByFid) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  // FID 3 has two bits set, so it matches no single stored field; the order must still hold with
  // such a damaged row in the table.
  db.UpdateIBQuery(QStringLiteral("INSERT INTO LINESINFO (FID, FTYPE, COLOR, WIDTH) VALUES (3, 0, 1, 0);"));
  const std::vector<TLineStyle> styles = LoadLineStyles(db);
  ASSERT_GT(styles.size(), 30u);
  size_t firstComputed = 0;
  while (firstComputed < styles.size() && styles[firstComputed].FTYPE == lsStoredField)
    ++firstComputed;
  for (size_t i = 0; i < styles.size(); ++i) {
    EXPECT_EQ(styles[i].FTYPE, i < firstComputed ? lsStoredField : lsComputedColumn) << i;
    // FIDs start afresh at the first computed column, so the pair across that boundary is not
    // compared.
    if (i > 0 && i != firstComputed) {
      EXPECT_LT(styles[i - 1].FID, styles[i].FID) << i;
    }
  }
  EXPECT_EQ(LineStyleParameter(styles[1]), QStringLiteral("E1"));
  // A damaged FID still names the field of its lowest bit.
  EXPECT_EQ(LineStyleParameter({3, lsStoredField, 0, 0}), QStringLiteral("ДАТА"));
  EXPECT_EQ(LineStyleParameter({16, lsStoredField, 0, 0}), QStringLiteral("V1 под.к1"));
  // The shift is done on int64_t because bit 32 does not fit a 32-bit int.
  EXPECT_EQ(LineStyleParameter({int64_t(1) << 32, lsStoredField, 0, 0}), QStringLiteral("H Вр.общ."));
  EXPECT_EQ(LineStyleParameter(styles[firstComputed]), QStringLiteral("E1 + E2"));
  EXPECT_EQ(LineStyleParameter({20, lsComputedColumn, 0, 0}), QStringLiteral("dV12+"));
}

TEST(LineStyles, ColourAndWidthAreWrittenToTheirRowOnly) {
  test::TempDatabase temp;
  TCounterDB &db = temp.db();
  SetLineColor(db, 16, lsStoredField, 0x563412);
  SetLineWidth(db, 16, lsStoredField, 4);
  // FID 16 exists under both types, so a row is found by FID and FTYPE together; this write must
  // leave the stored field's width at 4.
  SetLineWidth(db, 16, lsComputedColumn, 0);
  EXPECT_EQ(LoadLineStyle(db, 16, lsStoredField)->COLOR, 0x563412);
  EXPECT_EQ(LoadLineStyle(db, 16, lsStoredField)->WIDTH, 4);
  EXPECT_EQ(LoadLineStyle(db, 16, lsComputedColumn)->WIDTH, 0);
  EXPECT_NE(LoadLineStyle(db, 8, lsStoredField)->COLOR, 0x563412);
  EXPECT_FALSE(LoadLineStyle(db, 3, lsStoredField).has_value());
  // Widths 0 and 4 were accepted above; -1 and 5 lie just outside the range, and the row must keep
  // its 4 after both throws.
  for (int width : {-1, 5})
    EXPECT_THROW(SetLineWidth(db, 16, lsStoredField, width), std::invalid_argument) << width;
  EXPECT_EQ(LoadLineStyle(db, 16, lsStoredField)->WIDTH, 4);
}

TEST(LineStyles, ColoursReadAsRedGreenBlueText) {
  // Red sits in the lowest byte and blue in the highest: red 0x12, green 0x34 and blue 0x56 are
  // stored as 0x563412.
  EXPECT_EQ(LineColorText(0x563412), QStringLiteral("#123456"));
  EXPECT_EQ(LineColorText(0), QStringLiteral("#000000"));
  EXPECT_EQ(LineColorFromText(QStringLiteral("#123456")), 0x563412);
  EXPECT_EQ(LineColorFromText(QStringLiteral("#abcdef")), 0xEFCDAB);
  // Refused in turn: no hash sign, five digits, seven digits, a character that is not hexadecimal,
  // and no text.
  for (const char *text : {"123456", "#12345", "#1234567", "#12345G", ""})
    EXPECT_FALSE(LineColorFromText(QString::fromLatin1(text)).has_value()) << text;
}

} // namespace
