#pragma once
// A dataset whose cursor calls and values are answered by the object that computes them (the
// heat report's header and rows), so the template reads them as it reads any other dataset.

#include "ReportDataset.h"

#include <functional>

class ReportCallbackDataset : public ReportDataset {
public:
  struct Callbacks {
    std::function<void()> first;
    std::function<void()> next;
    std::function<bool()> eof;
    std::function<QVariant(const QString &)> value;
  };

  ReportCallbackDataset(QString name, QStringList fields, Callbacks callbacks)
      : m_name(std::move(name)), m_fields(std::move(fields)), m_callbacks(std::move(callbacks)) {}

  QString name() const override { return m_name; }
  QStringList fields() const override { return m_fields; }
  void First() override { m_callbacks.first(); }
  void Next() override { m_callbacks.next(); }
  bool Eof() override { return m_callbacks.eof(); }
  QVariant Value(const QString &field) override { return m_callbacks.value(field); }

private:
  QString m_name;
  QStringList m_fields;
  Callbacks m_callbacks;
};
