// Frame parse, record walk and every record value over the whole telegram corpus.

#include "MBusHexText.h"
#include "TMBus.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

namespace {

std::vector<QByteArray> loadCorpus() {
  std::vector<QByteArray> telegrams;
  for (const char *folder : {"test-frames", "error-frames", "unsupported-frames"}) {
    QDir dir(QStringLiteral(ZRV2_MBUS_FRAMES_DIR "/") + QLatin1String(folder));
    for (const QString &name : dir.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name)) {
      QFile file(dir.filePath(name));
      QByteArray bytes;
      if (file.open(QIODevice::ReadOnly) && HexTextToBytes(file.readAll(), bytes))
        telegrams.push_back(bytes);
    }
  }
  return telegrams;
}

const std::vector<QByteArray> &corpus() {
  static const std::vector<QByteArray> telegrams = loadCorpus();
  return telegrams;
}

// Loaded before any benchmark runs, so that an instruction count of a benchmark function holds
// decoding only.
[[maybe_unused]] const std::vector<QByteArray> &loadedCorpus = corpus();

std::span<const uint8_t> bytesOf(const QByteArray &b) {
  return {reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size())};
}

// Frame parse and record walk only: the path that must not touch the heap.
void BM_ParseCorpus(benchmark::State &state) {
  auto data = std::make_unique<TDataVariable>();
  int64_t records = 0;
  for (auto _ : state) {
    for (const QByteArray &telegram : corpus()) {
      TMBus frame(0);
      if (frame.Parse(bytesOf(telegram), int(telegram.size())) == 0 && frame.Frame().CIF == mciVariableData) {
        frame.DataVariableParse(data.get());
        records += data->nrecords;
      }
      benchmark::DoNotOptimize(data->nrecords);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(corpus().size()));
  state.counters["records"] = double(records) / double(state.iterations());
}
BENCHMARK(BM_ParseCorpus);

// The same plus the text of every record's value, as the reader takes it.
void BM_ParseAndDecodeCorpus(benchmark::State &state) {
  auto data = std::make_unique<TDataVariable>();
  for (auto _ : state) {
    for (const QByteArray &telegram : corpus()) {
      TMBus frame(0);
      if (frame.Parse(bytesOf(telegram), int(telegram.size())) != 0 || frame.Frame().CIF != mciVariableData)
        continue;
      frame.DataVariableParse(data.get());
      for (int k = 0; k < data->nrecords; ++k)
        benchmark::DoNotOptimize(TMBus::DataRecordValue(data->rec[k]));
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(corpus().size()));
}
BENCHMARK(BM_ParseAndDecodeCorpus);

// Parse, every record's value as a number and its unit text: what reading a meter takes.
void BM_ParseValuesUnitsCorpus(benchmark::State &state) {
  auto data = std::make_unique<TDataVariable>();
  for (auto _ : state) {
    for (const QByteArray &telegram : corpus()) {
      TMBus frame(0);
      if (frame.Parse(bytesOf(telegram), int(telegram.size())) != 0 || frame.Frame().CIF != mciVariableData)
        continue;
      frame.DataVariableParse(data.get());
      for (int k = 0; k < data->nrecords; ++k) {
        benchmark::DoNotOptimize(TMBus::DataRecordNumber(data->rec[k]));
        benchmark::DoNotOptimize(TMBus::DataRecordUnit(data->rec[k]));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(corpus().size()));
}
BENCHMARK(BM_ParseValuesUnitsCorpus);

} // namespace

BENCHMARK_MAIN();
