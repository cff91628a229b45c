#pragma once
// The column visibility dialog: one check box per grid column of a meter's table, ten to a row in
// the grid's order; each click switches the column's FVisible at once. Storing the flags and
// updating the grid is the caller's (SaveColumnVisibilities, then a refresh).

#include "FieldCatalogue.h"
#include "TFieldInfo.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QPushButton;

class TcbVisibles : public QDialog {
  Q_OBJECT
public:
  static constexpr int BoxesPerRow = 10;
  static constexpr int BoxWidth = 70;
  static constexpr int BoxHeight = 20;
  static constexpr int BoxesTop = 5;
  static constexpr int DialogWidth = 700;
  static constexpr int HeightPerRow = 30;
  static constexpr int HeightBesideRows = 70;

  explicit TcbVisibles(QWidget *parent = nullptr);

  // The table type of the caller's table; the current values have no TRUN2 column, so it gets
  // no box and leaves its place empty.
  uint16_t FTType = tblCurrent;

  // Builds the boxes for `fields` and sizes the dialog; the dialog edits `fields` from then on.
  void Load(TFieldInfoCollection &fields);
  // Load, then shows the dialog modally until "Закрыть" closes it.
  void Execute(TFieldInfoCollection &fields);

private:
  void createControls();
  void connectControls();
  void handleBoxClicked(int index, bool checked);

  QWidget *BoxArea; // the boxes, placed by pixel
  QPushButton *btClose;
  std::vector<QCheckBox *> Boxes; // by column index; none for a column without a box
  TFieldInfoCollection *Ffields = nullptr;
};
