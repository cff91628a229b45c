// A report template's bytes through the template loader and, when it loads, the layout of a
// statement: datasets with every field the template names, a data band of many rows with long
// texts to wrap, pages broken as a real statement's are.

#include "FuzzCheck.h"
#include "ReportError.h"
#include "ReportMemoryDataset.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"

#include <QMap>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr int DataRows = 40;

// A value per field that makes the layout work: numbers to total, a text long enough to wrap.
QVariant valueOf(const QString &field, int row) {
  if (field.size() % 2 == 0)
    return 1.5 * row;
  return QStringLiteral("Котельная № %1, ввод тепловой сети, узел учёта тепловой энергии").arg(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  ReportTemplate report;
  try {
    report = ReportTemplate::fromXml(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)),
                                     QStringLiteral("fuzz.fr3"));
  } catch (const ReportError &) {
    return 0;
  }

  QMap<QString, QStringList> fields;
  for (const QString &name : report.referencedFields()) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    fields[name.left(dot)] << name.mid(dot + 1);
  }
  const ReportTemplate::Band *data = report.band(ReportTemplate::BandKind::Data);
  if (data && !data->dataset.isEmpty())
    fields[data->dataset];
  std::vector<std::unique_ptr<ReportMemoryDataset>> owned;
  QList<ReportDataset *> datasets;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    auto dataset = std::make_unique<ReportMemoryDataset>(it.key(), it.value());
    const int rows = data && data->dataset == it.key() ? DataRows : 1;
    for (int row = 0; row < rows; ++row) {
      QVariantMap record;
      for (const QString &field : it.value())
        record.insert(field, valueOf(field, row));
      dataset->append(record);
    }
    datasets << dataset.get();
    owned.push_back(std::move(dataset));
  }
  try {
    const PreparedReport prepared = ReportRenderer::prepare(report, datasets);
    FuzzCheck(!prepared.pages.isEmpty(), "a statement has a page");
  } catch (const ReportError &) {
  }
  return 0;
}
