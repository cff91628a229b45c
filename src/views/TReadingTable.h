#pragma once
// The grid of a meter's readings: a reading table model shown as the meter's page wants it (texts
// right-aligned, grid lines, every second row filled, nothing highlighted), with the widths and
// hidden columns of the model applied after each refresh. Tells when the user has finished
// resizing a column, so that the width is stored once and not for every step of the drag.

#include <QTableView>

class TReadingTableModel;

class TReadingTable : public QTableView {
  Q_OBJECT
public:
  static constexpr int HeaderHeight = 17;

  explicit TReadingTable(TReadingTableModel *model, QWidget *parent = nullptr);

signals:
  void columnResizeFinished(int column, int width);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void applyColumnLayout();
  int textWidth(int column) const;
  void handleSectionResized(int column);

  TReadingTableModel *m_model;
  bool m_applyingLayout = false;
  int m_resizedColumn = -1;
};
