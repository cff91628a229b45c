#pragma once
// A named source of records that a template reads by field name. The calls mirror the report
// callbacks: First, then Value for the current record until Eof, Next to move on. Header datasets
// have one record and may ignore the cursor calls.
//
// The renderer reads every record of the dataset behind the data band before it asks any other
// dataset for a value, because header values (the readings at the end of the period) are only
// known once the rows have been read.

#include <QString>
#include <QStringList>
#include <QVariant>

class ReportDataset {
public:
  virtual ~ReportDataset() = default;

  virtual QString name() const = 0;
  // The fields a template may refer to; a template naming any other field is refused.
  virtual QStringList fields() const = 0;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  // The value of a field of the current record: a text, or a number that the pages show
  // formatted and spreadsheets keep as a number. An invalid QVariant prints as nothing.
  virtual QVariant Value(const QString &field) = 0;
};
