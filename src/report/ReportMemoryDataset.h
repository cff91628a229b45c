#pragma once
// A dataset whose records are held in memory: for reports built from values already at hand.

#include "ReportDataset.h"

#include <QList>
#include <QVariantMap>

class ReportMemoryDataset : public ReportDataset {
public:
  ReportMemoryDataset(QString name, QStringList fields, QList<QVariantMap> records = {});

  void append(const QVariantMap &record) { m_records << record; }

  QString name() const override { return m_name; }
  QStringList fields() const override { return m_fields; }
  void First() override { m_position = 0; }
  void Next() override { ++m_position; }
  bool Eof() override { return m_position >= m_records.size(); }
  QVariant Value(const QString &field) override;

private:
  QString m_name;
  QStringList m_fields;
  QList<QVariantMap> m_records;
  qsizetype m_position = 0;
};
