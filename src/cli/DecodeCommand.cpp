#include "DecodeCommand.h"

#include "CliContext.h"
#include "DumpFrames.h"
#include "FrameDescription.h"
#include "MBusHexText.h"
#include "MachineOutput.h"
#include "RecordText.h"
#include "TAbstructCounter.h"
#include "TLanguageManager.h"
#include "TMBus.h"
#include "TelegramChain.h"
#include "TraceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString hexByte(uint8_t value) {
  return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// How many bytes the frame starting at the front of bytes occupies on the wire, as far as its
// first bytes tell; Parse judges the rest.
qsizetype frameLength(std::span<const uint8_t> bytes) {
  if (bytes.empty())
    return 0;
  switch (bytes[0]) {
  case mdSingleCharacter: return 1;
  case mdShortStart: return 5;
  case mdLongStart: return bytes.size() < 3 || bytes[1] != bytes[2] ? qsizetype(bytes.size()) : bytes[1] + 6;
  default: return qsizetype(bytes.size());
  }
}

enum class FrameResult { Decoded, DataFaulty, NotParsed };

// "Parse   = ": a name of the frame's printout, padded as wide as the longest of them.
QString label(const QString &name) {
  return name.leftJustified(7) + QStringLiteral(" = ");
}

QString errorLabel() {
  return label(LanguageManager().Get(QStringLiteral("clDecodeErrorLabel"), QStringLiteral("Ошибка")));
}

// Decodes one frame onto out.
FrameResult decodeFrame(std::span<const uint8_t> buffer, bool brief, QTextStream &out) {
  TMBus frame(0);
  const int code = frame.Parse(buffer, int(buffer.size()));
  out << label(LanguageManager().Get(QStringLiteral("clDecodeParseLabel"), QStringLiteral("Разбор"))) << code << " ("
      << ParseMeaning(code, Audience::Operator) << ")\n";
  if (code != 0)
    return FrameResult::NotParsed;
  const TLongFrame &f = frame.Frame();
  out << label(LanguageManager().Get(QStringLiteral("clDecodeFrameLabel"), QStringLiteral("Кадр")))
      << FrameKindName(f.typef, Audience::Operator);
  if (f.typef != mfSingle)
    out << ", C = " << hexByte(f.CF) << ", A = " << f.AF;
  if (f.typef == mfControl || f.typef == mfLong)
    out << ", CI = " << hexByte(f.CIF) << ", "
        << LanguageManager()
               .Get(QStringLiteral("clDecodeUserDataBytes"), QStringLiteral("байт данных пользователя: %1"))
               .arg(f.dl);
  out << '\n';
  if (f.typef != mfLong)
    return FrameResult::Decoded;

  FrameResult result = FrameResult::Decoded;
  if (f.CIF == mciVariableData) {
    auto data = std::make_unique<TDataVariable>();
    const bool whole = frame.DataVariableParse(data.get()) == 0;
    out << label(LanguageManager().Get(QStringLiteral("clDecodeRecordsLabel"), QStringLiteral("Записей")))
        << (whole ? data->nrecords : data->nintact) << '\n';
    if (!whole) {
      // The dumps below show the records read before the damage.
      out << errorLabel() << DamageText(data->damagedAt + TMBus::UserDataOffset) << '\n';
      data->nrecords = data->nintact;
      result = FrameResult::DataFaulty;
    }
    if (brief)
      frame.LitleDataVariablePrint(*data);
    else
      frame.DataVariablePrint(*data);
  } else if (f.CIF == mciFixedData || f.CIF == mciFixedDataMsbFirst) {
    TDataFixed data;
    if (frame.DataFixedParse(&data) != 0) {
      out << errorLabel()
          << LanguageManager()
                 .Get(QStringLiteral("clDecodeFixedDataLength"),
                      QStringLiteral("фиксированные данные длиной %1 байт, а нужно 16"))
                 .arg(f.dl)
          << '\n';
      result = FrameResult::DataFaulty;
    }
    frame.DataFixedPrint(data);
  } else {
    out << LanguageManager().Get(QStringLiteral("clDecodeNoStructureForCi"),
                                 QStringLiteral("(структура данных с этим CI не разбирается)"))
        << '\n';
  }
  for (const QString &line : frame.OutRes())
    out << line << '\n';
  return result;
}

// The frames of a telegram's bytes, in order: one, or several back to back. Stops after the first
// frame that does not parse: what follows it cannot be framed.
QList<std::span<const uint8_t>> splitFrames(std::span<const uint8_t> all) {
  QList<std::span<const uint8_t>> frames;
  if (all.empty())
    return {all};
  size_t offset = 0;
  while (offset < all.size()) {
    const auto rest = all.subspan(offset);
    const size_t length = std::min(size_t(frameLength(rest)), rest.size());
    frames << rest.first(length);
    TMBus probe(0);
    if (probe.Parse(frames.last(), int(length)) != 0)
      break;
    offset += length;
  }
  return frames;
}

std::span<const uint8_t> asBytes(const QByteArray &bytes) {
  return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
}

QString indented(const QStringList &lines) {
  QString text;
  for (const QString &line : lines)
    text += QStringLiteral("    ") + line + QLatin1Char('\n');
  return text;
}

// What the reader makes of an answer, under its records.
QString readingLine(const QJsonObject &reading) {
  return LanguageManager()
      .Get(QStringLiteral("clDecodeReading"), QStringLiteral("показания: %1"))
      .arg(RecordJsonLine(reading));
}

struct DecodeRun {
  bool brief = false;
  bool json = false;
  QTextStream out{stdout};
  QJsonArray inputs;
  bool ok = true;
};

// A telegram given as hex text or a file of it: every frame with the parse result and a dump.
void decodeHex(DecodeRun &run, const QString &arg, const QByteArray &bytes) {
  const auto frames = splitFrames(asBytes(bytes));
  QJsonArray described;
  size_t offset = 0;
  for (int number = 1; number <= frames.size(); ++number) {
    const auto frame = frames[number - 1];
    if (run.json) {
      QJsonObject entry = DescribeFrame(frame);
      entry[QStringLiteral("offset")] = qint64(offset);
      run.ok = run.ok && entry.value(QStringLiteral("parse")).toInt() == 0 &&
               !entry.contains(QStringLiteral("damaged_at")) && !entry.contains(QStringLiteral("fixed_length_wrong"));
      described.append(entry);
    } else {
      if (frames.size() > 1 || qsizetype(frame.size()) < bytes.size())
        run.out << LanguageManager()
                       .Get(QStringLiteral("clDecodeFrameAt"), QStringLiteral("-- кадр %1 с байта %2"))
                       .arg(number)
                       .arg(offset)
                << '\n';
      run.ok = decodeFrame(frame, run.brief, run.out) == FrameResult::Decoded && run.ok;
    }
    offset += frame.size();
  }
  if (run.json)
    run.inputs.append(QJsonObject{{QStringLiteral("source"), arg},
                                  {QStringLiteral("kind"), QStringLiteral("hex")},
                                  {QStringLiteral("frames"), described}});
}

// The table an archive's application reset selects, as the reader reads them.
uint16_t tableOfReset(int subcode) {
  return subcode == 0x13 ? tblDays : subcode == 0x14 ? tblHours : tblCurrent;
}

// An answer whose telegrams end with DIF 0x1F ("more records follow"), gathered as the reader
// gathers it: the answers of the same meter to the next REQ_UD2s join it until one ends without.
struct TelegramChainInTrace {
  std::unique_ptr<TDataVariable> whole; // none: no answer is being continued
  uint8_t address = 0;
  int telegrams = 0;
};

// The variable data of an answer parsed whole, with the address it came from; none for any other
// frame.
std::unique_ptr<TDataVariable> wholeVariableData(std::span<const uint8_t> bytes, uint8_t &address) {
  TMBus frame(0);
  if (frame.Parse(bytes, int(bytes.size())) != 0 || frame.Frame().typef != mfLong ||
      frame.Frame().CIF != mciVariableData)
    return nullptr;
  auto parsed = std::make_unique<TDataVariable>();
  if (frame.DataVariableParse(parsed.get()) != 0)
    return nullptr;
  address = frame.Frame().AF;
  return parsed;
}

bool sameMeter(const TDataVariableHeader &a, const TDataVariableHeader &b) {
  return std::equal(std::begin(a.id_bcd), std::end(a.id_bcd), std::begin(b.id_bcd)) &&
         a.manufacturer[0] == b.manufacturer[0] && a.manufacturer[1] == b.manufacturer[1];
}

// Takes a received telegram into its meter's chain: true while the answer goes on in the next
// telegram. `joined` is set to the telegrams of the answer it ends when there were several.
bool takeTelegram(TelegramChainInTrace &chain, std::unique_ptr<TDataVariable> telegram, uint8_t address, int &joined) {
  joined = 0;
  const bool more = MoreRecordsFollow(*telegram);
  if (chain.whole && chain.address == address && sameMeter(chain.whole->header, telegram->header)) {
    AppendRecords(*chain.whole, *telegram);
    ++chain.telegrams;
  } else {
    chain.whole = std::move(telegram);
    chain.address = address;
    chain.telegrams = 1;
  }
  if (more && chain.telegrams < TAbstructCounter::MaxTelegrams)
    return true;
  joined = chain.telegrams > 1 ? chain.telegrams : 0;
  return false;
}

// Whether a frame sent asks for the next telegram (REQ_UD2, either FCB).
bool asksForData(const QJsonObject &frame) {
  return frame.value(QStringLiteral("kind")).toString() == FrameKindName(mfShort, Audience::Program) &&
         (frame.value(QStringLiteral("c")).toInt() & ~mcFrameCountBit) == mcReqUd2;
}

// A frame trace: each frame sent listed briefly, each answer decoded with what the reader makes
// of it, the notes on missing answers in their place.
void decodeTrace(DecodeRun &run, const QString &arg, const QByteArray &text) {
  QJsonArray entries;
  // The reads of several meters interleave in one trace; each has the table of its own last reset
  // and the answer it is gathering.
  std::map<QString, uint16_t> tables;
  std::map<QString, TelegramChainInTrace> chains;
  for (const TraceEntry &entry : TraceEntries(text)) {
    QJsonObject json{{QStringLiteral("time"), entry.time},
                     {QStringLiteral("direction"), entry.sent ? QStringLiteral("sent") : QStringLiteral("received")}};
    if (!entry.meter.isEmpty())
      json[QStringLiteral("meter")] = entry.meter.toLongLong();
    uint16_t &table = tables.try_emplace(entry.meter, tblCurrent).first->second;
    const QString mark = entry.time +
                         (entry.meter.isEmpty() ? QString()
                                                : QLatin1Char(' ') + MeterTraceTag(entry.meter.toLongLong())) +
                         (entry.sent ? QStringLiteral(" > ") : QStringLiteral(" < "));
    if (!entry.note.isEmpty()) {
      json[QStringLiteral("note")] = entry.note;
      if (!run.json)
        run.out << mark << '(' << entry.note << ")\n";
      entries.append(json);
      continue;
    }
    const QJsonObject frame = DescribeFrame(asBytes(entry.bytes));
    if (entry.sent && frame.contains(QStringLiteral("reset_subcode")))
      table = tableOfReset(frame.value(QStringLiteral("reset_subcode")).toInt());
    TelegramChainInTrace &chain = chains[entry.meter];
    // Anything but a request for the next telegram starts another exchange: an answer being
    // gathered was given up.
    if (entry.sent && !asksForData(frame))
      chain = {};
    json[QStringLiteral("bytes")] = QString::fromLatin1(entry.bytes.toHex(' ').toUpper());
    json[QStringLiteral("frame")] = frame;
    uint8_t address = 0;
    std::unique_ptr<TDataVariable> telegram = entry.sent ? nullptr : wholeVariableData(asBytes(entry.bytes), address);
    // A telegram that did not come whole is asked for again: the answer goes on after it.
    const bool answered = telegram != nullptr;
    int joined = 0;
    const bool continued = answered && takeTelegram(chain, std::move(telegram), address, joined);
    std::optional<QJsonObject> reading;
    QJsonObject joinedAnswer;
    if (continued) {
      json[QStringLiteral("more_follow")] = true;
    } else if (joined > 0) {
      // The answer as the reader takes it: the first telegram's header, every telegram's records.
      joinedAnswer = frame;
      DescribeVariableData(*chain.whole, joinedAnswer);
      json[QStringLiteral("joined")] = QJsonObject{
          {QStringLiteral("telegrams"), joined},
          {QStringLiteral("records"), joinedAnswer.value(QStringLiteral("records"))}};
      reading = VariableDataReading(*chain.whole, table);
    } else if (!entry.sent) {
      reading = FrameReading(asBytes(entry.bytes), table);
    }
    if (answered && !continued)
      chain = {};
    if (reading)
      json[QStringLiteral("reading")] = *reading;
    entries.append(json);
    if (run.json)
      continue;
    QStringList lines = FrameDescriptionLines(frame);
    if (entry.sent || !frame.contains(QStringLiteral("header"))) {
      run.out << mark << json.value(QStringLiteral("bytes")).toString() << "  (" << lines.first() << ")\n";
      continue;
    }
    run.out << mark << lines.takeFirst()
            << LanguageManager()
                   .Get(QStringLiteral("clDecodeAnswerBytes"), QStringLiteral(", байт: %1"))
                   .arg(entry.bytes.size())
            << '\n';
    if (run.brief)
      lines.clear();
    if (continued) {
      lines << LanguageManager().Get(
          QStringLiteral("clDecodeMoreFollow"),
          QStringLiteral("(далее следуют записи: ответ продолжается в следующей телеграмме)"));
    } else if (joined > 0) {
      QStringList whole = FrameDescriptionLines(joinedAnswer);
      whole.removeFirst();
      lines << LanguageManager()
                   .Get(QStringLiteral("clDecodeJoinedAnswer"), QStringLiteral("ответ из %1 телеграмм, записей: %2"))
                   .arg(joined)
                   .arg(joinedAnswer.value(QStringLiteral("records")).toArray().size());
      if (!run.brief)
        lines << whole;
    }
    if (reading)
      lines << readingLine(*reading);
    run.out << indented(lines);
  }
  if (run.json)
    run.inputs.append(QJsonObject{{QStringLiteral("source"), arg},
                                  {QStringLiteral("kind"), QStringLiteral("trace")},
                                  {QStringLiteral("frames"), entries}});
}

// A collector dump as stored: each heat calculator's daily frames, then its hourly ones (their
// first start byte 0x69), decoded; damaged stretches named and passed over.
void decodeDump(DecodeRun &run, const QString &arg, const QByteArray &dump) {
  QJsonArray meters;
  QJsonArray frames;
  QJsonArray damaged;
  QByteArray meter;
  QString meterId;
  const auto closeMeter = [&] {
    if (!frames.isEmpty())
      meters.append(QJsonObject{{QStringLiteral("id"), meterId}, {QStringLiteral("frames"), frames}});
    frames = QJsonArray();
  };
  bool anyWhole = false;
  for (int64_t position = 0; position < dump.size();) {
    const int64_t end = DumpFrames::WholeFrameEnd(dump, position);
    if (end < 0) {
      const int64_t skipTo = DumpFrames::DamagedFrameEnd(dump, position);
      damaged.append(
          QJsonObject{{QStringLiteral("offset"), qint64(position)}, {QStringLiteral("end"), qint64(skipTo)}});
      if (!run.json)
        run.out << LanguageManager()
                       .Get(QStringLiteral("clDecodeDamagedBytes"),
                            QStringLiteral("повреждённые байты с %1 по %2 пропущены"))
                       .arg(position)
                       .arg(skipTo)
                << '\n';
      position = skipTo;
      continue;
    }
    anyWhole = true;
    QByteArray bytes = dump.mid(qsizetype(position), qsizetype(end - position));
    const bool hourly = uint8_t(bytes.at(0)) == DumpFrames::HourlyStartByte;
    bytes[0] = char(DumpFrames::StartByte);
    const QJsonObject frame = DescribeFrame(asBytes(bytes));
    const QByteArray ident = DumpFrames::MeterIdent(dump, position);
    if (ident != meter || frames.isEmpty()) {
      closeMeter();
      meter = ident;
      meterId = frame.value(QStringLiteral("header")).toObject().value(QStringLiteral("id")).toString();
      if (!run.json)
        run.out << LanguageManager().Get(QStringLiteral("clDecodeMeter"), QStringLiteral("-- прибор %1")).arg(meterId)
                << '\n';
    }
    QJsonObject json{{QStringLiteral("offset"), qint64(position)},
                     {QStringLiteral("archive"), hourly ? QStringLiteral("hourly") : QStringLiteral("daily")},
                     {QStringLiteral("frame"), frame}};
    const auto reading = FrameReading(asBytes(bytes), hourly ? tblHours : tblDays);
    if (reading)
      json[QStringLiteral("reading")] = *reading;
    frames.append(json);
    if (!run.json) {
      QStringList lines = FrameDescriptionLines(frame);
      run.out << (hourly ? LanguageManager().Get(QStringLiteral("clDecodeHourlyFrameAt"),
                                                 QStringLiteral("часовой кадр с байта %1"))
                         : LanguageManager().Get(QStringLiteral("clDecodeDailyFrameAt"),
                                                 QStringLiteral("суточный кадр с байта %1")))
                     .arg(position)
              << ": " << lines.takeFirst() << '\n';
      if (run.brief)
        lines.clear();
      if (reading)
        lines << readingLine(*reading);
      run.out << indented(lines);
    }
    position = end;
  }
  closeMeter();
  run.ok = run.ok && anyWhole;
  if (!anyWhole && !run.json)
    run.out << LanguageManager().Get(QStringLiteral("clDecodeNoWholeFrame"),
                                     QStringLiteral("в дампе нет ни одного целого кадра"))
            << '\n';
  if (run.json)
    run.inputs.append(QJsonObject{{QStringLiteral("source"), arg},
                                  {QStringLiteral("kind"), QStringLiteral("dump")},
                                  {QStringLiteral("meters"), meters},
                                  {QStringLiteral("damaged"), damaged}});
}

bool standardInputIsPiped() {
  struct stat input {};
  return ::fstat(STDIN_FILENO, &input) == 0 && (S_ISFIFO(input.st_mode) || S_ISREG(input.st_mode));
}

// What "-" names: the text piped in.
const QString kStandardInput = QStringLiteral("-");

// The bytes of a file named on the command line ("-": standard input); nullopt, after saying so on
// stderr, when it cannot be opened.
std::optional<QByteArray> readInput(const QString &arg, QString &error) {
  QFile file;
  const bool opened = arg == kStandardInput ? file.open(stdin, QIODevice::ReadOnly)
                                            : (file.setFileName(arg), file.open(QIODevice::ReadOnly));
  if (!opened) {
    error = file.errorString();
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clDecodeCannotOpen"), QStringLiteral("не удаётся открыть %1: %2"))
                         .arg(arg, error));
    return std::nullopt;
  }
  return file.readAll();
}

// One argument: a dump file (with --dump), a trace file, or hex text (or a file of it, "-" for
// standard input).
void decodeArgument(DecodeRun &run, const QString &arg, bool dump) {
  if (!run.json)
    run.out << "== " << arg << '\n';
  QByteArray content = arg.toLatin1();
  QByteArray bytes;
  QString fileError;
  // Text that is neither an existing file nor hex is taken for a file name that was mistyped.
  const bool file = dump || arg == kStandardInput || QFileInfo(arg).isFile() || !HexTextToBytes(content, bytes);
  if (file) {
    const std::optional<QByteArray> read = readInput(arg, fileError);
    if (read)
      content = *read;
  }
  if (fileError.isEmpty()) {
    if (dump)
      return decodeDump(run, arg, content);
    if (LooksLikeTrace(content))
      return decodeTrace(run, arg, content);
    if (HexTextToBytes(content, bytes))
      return decodeHex(run, arg, bytes);
  }
  run.ok = false;
  // JSON keeps its English texts for the programs that read it.
  if (run.json)
    run.inputs.append(QJsonObject{
        {QStringLiteral("source"), arg},
        {QStringLiteral("error"),
         fileError.isEmpty() ? QStringLiteral("not hex text") : QStringLiteral("cannot open the file: ") + fileError}});
  else if (fileError.isEmpty())
    run.out << errorLabel()
            << LanguageManager().Get(QStringLiteral("clDecodeNotHex"), QStringLiteral("не шестнадцатеричный текст"))
            << '\n';
}

} // namespace

int runDecodeCommand(const QStringList &arguments) {
  QStringList args = arguments;
  OutputFormat format = OutputFormat::Table;
  const QString formatProblem = TakeFormatOption(args, format);
  if (!formatProblem.isEmpty()) {
    CliContext::fail(QStringLiteral("decode: ") + formatProblem);
    return ExitUsage;
  }
  DecodeRun run;
  run.json = format == OutputFormat::Json;
  bool dump = false;
  QStringList telegrams;
  for (const QString &arg : args) {
    if (arg == QLatin1String("--brief")) {
      run.brief = true;
    } else if (arg == QLatin1String("--dump")) {
      dump = true;
    } else {
      telegrams << arg;
    }
  }
  // A pipe (or a file after "<") with nothing named is read as "-" would be.
  if (telegrams.isEmpty() && standardInputIsPiped())
    telegrams << kStandardInput;
  if (telegrams.isEmpty()) {
    CliContext::fail(
        dump ? LanguageManager().Get(QStringLiteral("clDecodeDumpNeedsFile"),
                                     QStringLiteral("decode: для --dump нужен файл дампа"))
             : LanguageManager().Get(
                   QStringLiteral("clDecodeNoTelegram"),
                   QStringLiteral("decode: укажите хотя бы одну телеграмму (шестнадцатеричный текст или файл)")));
    return ExitUsage;
  }
  for (const QString &telegram : telegrams)
    decodeArgument(run, telegram, dump);
  run.out.flush();
  if (run.json)
    PrintJson(QJsonObject{{QStringLiteral("inputs"), run.inputs}});
  return run.ok ? ExitOk : ExitFailure;
}
