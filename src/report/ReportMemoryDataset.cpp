/*
 * Reads a field from the record at the current position; past the last record it yields an invalid
 * QVariant.
 */
#include "ReportMemoryDataset.h"

ReportMemoryDataset::ReportMemoryDataset(QString name, QStringList fields, QList<QVariantMap> records)
    : m_name(std::move(name)), m_fields(std::move(fields)), m_records(std::move(records)) {}

QVariant ReportMemoryDataset::Value(const QString &field) {
  if (Eof())
    return {};
  return m_records[m_position].value(field);
}
