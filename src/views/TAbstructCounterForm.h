#pragma once
// The common base of the meter pages in the main window's tabs: the meter, the database, the
// reading-status picture, and the operations through which the window drives a page without
// knowing its kind.
//
// A page keeps its own copy of the meter record: the tree is loaded again while pages stay open
// (adding meters, editing the hierarchy), and a running reader must never see a freed record. The
// copy and the tree's node are kept alike through the stored row: the tree hands a freshly loaded
// record over (SetData), and a page that loaded its row again says so (meterChanged).

#include "TCounterData.h"

#include <QWidget>

class QDate;

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TCounterDB;

class TAbstructCounterForm : public QWidget {
  Q_OBJECT
public:
  // The size of the pages' texts, for which the stored column widths were chosen.
  static constexpr int PagePointSize = 8;

  TAbstructCounterForm(const TCounterData &meter, TCounterDB &db, QWidget *parent = nullptr);

  int64_t MeterID() const { return FData.ID; }
  PCounterData data() { return &FData; }
  TCounterDB &DataBase() const { return FDataBase; }
  // The tree node's record, handed over before each read and whenever the tree was loaded again;
  // a running read keeps its own.
  void SetData(const TCounterData &meter);
  // The status picture now shown ("OFF", "ON", "ONREAD", "ONWRITE", "ONERROR").
  const QString &StatusPictureName() const { return m_pictureName; }

  // Builds the page's first view once the page has its meter and database.
  virtual void FirstBuildTree() = 0;
  virtual void ReadData() = 0;
  virtual void StopRead() = 0;
  virtual bool IsReading() const = 0;
  // The page is closing: the running read stops for good (no further stage starts); what was
  // stored stays.
  virtual void StopBeforeClose() { StopRead(); }
  // Deletes the meter's stored readings stamped before the day; that day's rows stay.
  virtual void DelData(const QDate &delDate);
  // Sets the page's texts in the language now chosen.
  virtual void SetCWLang() {}

signals:
  // A read of this page has ended (after the picture shows how).
  void readFinished();
  // The page's record was loaded again from the meter's stored row; the tree's node is to hold
  // the same.
  void meterChanged(const TCounterData &meter);

protected:
  // Shows what the page tells of its meter record again, after the record changed.
  virtual void ShowMeter() {}
  void ShowStatusPicture(const QString &name);
  // The meter pages' own look: their background colour and small texts.
  void UsePageLook();
  // A word-wrapped line under the title for what the page is doing, named "progress".
  QLabel *AddProgressLine();
  // Right of the status picture: the page's title, the lines the page adds under it and, while the
  // page is wide enough for them there, the row of the page's controls (else below the picture),
  // so that the body keeps the height a small screen has.
  void SetTitle(const QString &title);
  void AddUnderTitle(QWidget *widget);
  void AddControl(QWidget *widget);
  // Below the header, filling the rest of the page.
  void SetBody(QWidget *widget);
  void resizeEvent(QResizeEvent *event) override;

  TCounterData FData;

private:
  // Puts the row of controls beside the picture when it fits there at `width`, else below it.
  void placeControls(int width);

  TCounterDB &FDataBase;
  QLabel *read;
  QLabel *m_title;
  QVBoxLayout *m_lines;
  QWidget *m_controlsRow;
  QHBoxLayout *m_controls;
  QVBoxLayout *m_page;
  QString m_pictureName;
};
