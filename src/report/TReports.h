#pragma once
// The heat-consumption statement of one heat calculator for a period: fits the period to the
// stored days, loads the template rep/zrv2k1.fr3 and lets the renderer pull the two datasets it
// reads, "shapka" (the header: meter, period, readings at its start and end and the latest one)
// and "kanal1": one row per step from one stored daily record to the next, in date order; a step
// over days without a record is labelled with its span and says how many days it covers; the
// days of the period before the first and after the last record are one row each that says so;
// the header counts the period's days without a record. A counter step that rolled over,
// restarted or went back carries a note and a flag. One object serves the whole run; each
// preparation overwrites what the previous one left.

#include "CounterWrap.h"
#include "PreparedReport.h"
#include "ReportCallbackDataset.h"
#include "TCounterData.h"
#include "TSubscriber.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TCounterDB;
class TIBSQL;
class TMeterTreeModel;

class TReports {
public:
  // Channel slots of the value arrays.
  static constexpr int SlotCount = 26;

  // `tree` gives the meters' full names; it is the program's one meter tree and outlives this.
  // Without one the names are read from the database, the meter's path alone.
  explicit TReports(const TMeterTreeModel *tree = nullptr);

  // Prepares the statement of `data` for the days of `first` to `last`. With the period switch
  // off it logs that a period must be set and returns nothing. `title` receives the document's
  // name (also the prepared report's title). A missing template gives a report without pages;
  // a broken one raises ReportError, the database DatabaseError.
  std::optional<PreparedReport> PrepareHeatReport(PCounterData data, TCounterDB &db, bool period,
                                                  const QString &scheme1, const QString &scheme2,
                                                  const QDateTime &first, const QDateTime &last, const QString &t5Text,
                                                  QString &title);

  // What PrepareHeatReport does before it renders: fits the period to the stored days and sets
  // up what the two datasets answer, so they can be read without a template. Returns the
  // document's title without its circuit. The database raises DatabaseError.
  QString PrepareDatasets(PCounterData data, TCounterDB &db, const QString &scheme1, const QString &scheme2,
                          const QDateTime &first, const QDateTime &last, const QString &t5Text);

  // The meter's name after its ancestors' names, each followed by ", "; empty when there is no
  // such node (from `tree`, or from the database without one).
  static QString GetCounterPathName(const TMeterTreeModel *tree, TCounterDB &db, int64_t id);
  // The statement's template: zrv2k1.fr3 in the report folder.
  static QString TemplatePath();

  // How many daily records the prepared period holds, the end reading included; 0 means the
  // statement has no archive data to show.
  int StoredReadings() const { return int(m_storedDays.size()); }
  // The dates of the period's daily records, in order, and the period's days without one.
  const QList<QDate> &StoredDays() const { return m_storedDays; }
  const QList<QDate> &MissingDays() const { return m_missingDays; }
  // After the row pass: whether the meter has a column description for a slot's channel, and
  // the unit code kept for the header's unit texts (0 where none is kept).
  bool HasChannel(int slot) const { return pors[size_t(slot)] != 0; }
  uint8_t UnitCode(int slot) const { return frRazr[size_t(slot)]; }
  // What the header says of the period's archive: its span and missing days, that it holds one
  // reading, or that it holds none.
  QString ArchiveText() const;
  // The subscriber texts set for the meter as one line ("" when none are set).
  QString SubscriberText() const;

  bool HourData() const { return FHour; }
  // Rows from the hourly archive for the next preparation only.
  void SetHourData(bool hourly) { FHour = hourly; }

  ReportDataset &shapka() { return m_shapka; }
  ReportDataset &kanal1() { return m_kanal1; }

  // The renderer's calls into the datasets.
  void kanal1First();
  void kanal1Next();
  void kanal1CheckEOF(bool &Eof);
  // A name the dataset does not know leaves `Value` as it was.
  void kanal1GetValue(const QString &VarName, QVariant &Value);
  void shapkaGetValue(const QString &VarName, QVariant &Value);

  // The value of a slot in its shown unit, rounded; 0 for a channel the meter does not have.
  double ScaleValue(int slot, double x) const;
  // a - b rounded, each taken as 0 when its slot's channel is missing.
  double ValueDifference(int slotA, int slotB, double a, double b) const;
  // The growth of a counter from `prev` to `cur` in its shown unit (CounterStep on the stored
  // values, as the table takes it), rounded.
  double CounterIncrement(int slot, double cur, double prev) const;
  // The same step with its kind, and a decrease, in the shown unit, rounded.
  TCounterStep CounterIncrementStep(int slot, double cur, double prev) const;
  // Sets the divisor of a slot as a channel description with this unit code does.
  void SetChannel(int slot, uint8_t unitCode);

  QString sh1, sh2;
  bool T5 = false;
  QString t5Value;
  int16_t config = 0;
  int16_t rTable = 1;
  QDateTime dtSAccum, dtPOAccum;
  QDateTime dtSAccumReal, dtPOAccumReal;
  TCounterDB *FDataBase = nullptr;
  PCounterData FData = nullptr;
  TSubscriber fr2Data;

private:
  using Values = std::array<double, SlotCount>;

  // A record of the row pass: its time and its raw values by channel slot.
  struct Record {
    QDateTime stamp;
    Values raw{};
  };
  // A printed row: the step from record `record` to the next one, or (`record` -1) the days
  // `firstMissing` to `lastMissing` without a record. `missingDays`: how many days without a
  // record it covers.
  struct Row {
    int record = -1;
    QDate firstMissing, lastMissing;
    int missingDays = 0;
  };

  double round(double value) const;
  // The scaled readings of the ten counters (energies, volumes, times) of a record.
  void scaleCounters(const Values &raw, Values &into) const;
  void loadRecords(TCounterDB &db, const QString &id);
  void buildRows();
  void addNoDataRow(const QList<QDate> &days);
  QVariant headerValue(const QString &name) const;
  // The unit a header prints for a channel's slot.
  QString unitText(int slot) const;
  QVariant stepValue(const Row &row, const QString &name) const;
  QVariant noDataValue(const Row &row, const QString &name) const;
  // The step row's counter steps that did not simply count, each with the index of its counter
  // among the noted ones.
  QList<std::pair<size_t, TCounterStep>> flaggedSteps(const Row &row) const;
  // What the step row says of them and of the days it covers: the note, and the flag tokens.
  QString stepNote(const Row &row) const;
  QString stepFlag(const Row &row) const;

  const TMeterTreeModel *m_tree;
  TCounterData m_meter; // the stored row of the meter being reported (FData points here)
  QString m_pathName;   // its name after its places' names
  Values pors{}, before{}, after{}, realR{};
  QDateTime realRDate;
  std::array<uint8_t, SlotCount> frRazr{};
  bool FHour = false;
  QList<QDate> m_storedDays;  // dates of the period's daily records, in order
  QList<QDate> m_missingDays; // the period's days without a daily record
  std::vector<Record> m_records;
  std::vector<Row> m_rows;
  size_t m_row = 0; // the row under the dataset's cursor
  QDateTime m_made;
  bool m_shapkaRead = false;
  ReportCallbackDataset m_shapka;
  ReportCallbackDataset m_kanal1;
};
