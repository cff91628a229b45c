#pragma once
// The selected cells of a table view's visible columns as tab-separated lines below a line of
// their titles: the rows and columns that hold a selected cell, the others' cells left empty.

#include <QString>

class QTableView;

QString SelectedCellsText(const QTableView &view);
