#pragma once
// The parameter list below the meter tree (optionTree): parameter and value of each line setting
// of the focused meter; a click in the value column edits it in place.

#include <QTableView>

class TCounterDB;
class TOptionEditor;
class TParameterListModel;

class TOptionList : public QTableView {
  Q_OBJECT
public:
  explicit TOptionList(QWidget *parent = nullptr);
  // The database the rows are written to and the modem list comes from; nullptr: none open.
  void SetDataBase(TCounterDB *db);
  TParameterListModel *Parameters() const { return m_parameters; }
  TOptionEditor *Editor() const { return m_editor; }
  // The width that shows both columns at their first widths.
  int ColumnsWidth() const;
  // The height that shows the titles and `rows` rows without scrolling.
  int HeightForRows(int rows) const;

private:
  TParameterListModel *m_parameters;
  TOptionEditor *m_editor;
};
