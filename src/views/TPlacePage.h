#pragma once
// The page of a place: one row per heat calculator below it with its line, its last read and,
// for the chosen days, its problems and consumption. The rows are computed one meter at a time
// between the window's events, so that a large place never freezes the window; a line tells how
// far the load is. Any column sorts the rows, problem cells take the colour of the tree's mark,
// a double click asks for the meter's page, and the table copies and exports as a meter's does.

#include "PlaceOverview.h"
#include "TReadingTable.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <vector>

class QDateEdit;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class PlaceOverviewModel;
class TCounterDB;
class TMeterTreeModel;

class TPlacePage : public QWidget {
  Q_OBJECT
public:
  // `tree` is the window's, loaded with every node; it must outlive the page.
  TPlacePage(int64_t placeId, TCounterDB &db, const TMeterTreeModel &tree, QWidget *parent = nullptr);

  int64_t PlaceID() const { return m_placeId; }
  QDate From() const;
  QDate To() const;
  // Shows the days `from` to `to`, loading the rows again.
  void SetPeriod(const QDate &from, const QDate &to);
  // Loads the rows again for the period shown (the tree may have changed).
  void Reload();
  bool IsLoading() const;
  void SetLang();

  QTableView *Table() const { return m_table; }
  const PlaceOverviewModel &Rows() const { return *m_rows; }
  // The selected cells with their titles, as Ctrl+C copies them.
  QString SelectionText() const;
  // Writes the rows as shown (order and columns); false, with the reason in the event log, when it cannot.
  bool Export(TReadingTable::ExportFormat format, const QString &path);

signals:
  void reportRequested(int64_t placeId, const QDate &from, const QDate &to);
  void meterOpenRequested(int64_t meterId);
  // Every row of the period is shown.
  void loaded();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void createControls();
  // A context menu entry of the table; `name` is also its text's key, `text` the text's Russian default.
  void addMenuAction(const char *name, const char *text, const std::function<void()> &run);
  void exportAs(TReadingTable::ExportFormat format);
  void computeNext();
  void showProgress();
  void showUsedChannels();
  QString caption() const;

  int64_t m_placeId;
  TCounterDB &m_db;
  const TMeterTreeModel &m_tree;
  std::vector<PlaceMeter> m_pending; // the meters of the load, in tree order
  size_t m_next = 0;                 // the next of them to compute
  QHash<int64_t, TLastReadOutcome> m_outcomes;
  QDate m_loadFrom, m_loadTo; // the period of the running load

  QLabel *m_title;
  QLabel *m_fromLabel;
  QLabel *m_toLabel;
  QDateEdit *m_from;
  QDateEdit *m_to;
  QPushButton *m_report;
  QLabel *m_progress;
  PlaceOverviewModel *m_rows;
  QSortFilterProxyModel *m_sorted;
  QTableView *m_table;
  QTimer *m_step;
  struct MenuEntry {
    QAction *action;
    const char *name, *text;
  };
  QList<MenuEntry> m_menu; // the table's context menu with its texts
};
