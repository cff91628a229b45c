#include "DecodeCommand.h"

#include "CliContext.h"
#include "MBusHexText.h"
#include "TMBus.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <memory>

namespace {

QString parseMeaning(int code)
{
  if (code > 0)
    return QStringLiteral("%1 more bytes needed").arg(code);
  switch (code) {
  case 0: return QStringLiteral("frame complete and checked");
  case -1: return QStringLiteral("nothing received");
  case -2: return QStringLiteral("wrong length or stop byte");
  case -3: return QStringLiteral("checksum wrong");
  case -4: return QStringLiteral("unknown first byte");
  default: return QStringLiteral("unknown code");
  }
}

QString kindName(int kind)
{
  switch (kind) {
  case mfSingle: return QStringLiteral("single character");
  case mfShort: return QStringLiteral("short frame");
  case mfControl: return QStringLiteral("control frame");
  case mfLong: return QStringLiteral("long frame");
  default: return QStringLiteral("unknown");
  }
}

QString hexByte(uint8_t value)
{
  return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// The telegram bytes of one argument: a file of hex text when such a file exists, else the
// argument itself as hex text. An empty string on success, else what went wrong.
QString readTelegram(const QString &arg, QByteArray &bytes)
{
  QByteArray text = arg.toLatin1();
  if (QFileInfo(arg).isFile()) {
    QFile file(arg);
    if (!file.open(QIODevice::ReadOnly))
      return QStringLiteral("cannot read the file: ") + file.errorString();
    text = file.readAll();
  }
  if (!HexTextToBytes(text, bytes))
    return QStringLiteral("not hex text");
  return {};
}

// How many bytes the frame starting at the front of bytes occupies on the wire, as far as its
// first bytes tell; Parse judges the rest.
qsizetype frameLength(std::span<const uint8_t> bytes)
{
  if (bytes.empty())
    return 0;
  switch (bytes[0]) {
  case 0xE5: return 1;
  case 0x10: return 5;
  case 0x68: return bytes.size() < 3 || bytes[1] != bytes[2] ? qsizetype(bytes.size()) : bytes[1] + 6;
  default: return qsizetype(bytes.size());
  }
}

enum class FrameResult { Decoded, DataFaulty, NotParsed };

// Decodes one frame onto out.
FrameResult decodeFrame(std::span<const uint8_t> buffer, bool brief, QTextStream &out)
{
  TMBus frame(0);
  const int code = frame.Parse(buffer, int(buffer.size()));
  out << "Parse   = " << code << " (" << parseMeaning(code) << ")\n";
  if (code != 0)
    return FrameResult::NotParsed;
  const TLongFrame &f = frame.Frame();
  out << "Frame   = " << kindName(f.typef);
  if (f.typef != mfSingle)
    out << ", C = " << hexByte(f.CF) << ", A = " << f.AF;
  if (f.typef == mfControl || f.typef == mfLong)
    out << ", CI = " << hexByte(f.CIF) << ", " << f.dl << " bytes of user data";
  out << '\n';
  if (f.typef != mfLong)
    return FrameResult::Decoded;

  FrameResult result = FrameResult::Decoded;
  if (f.CIF == mciVariableData) {
    auto data = std::make_unique<TDataVariable>();
    frame.DataVariableParse(data.get());
    out << "Records = " << data->nrecords << '\n';
    if (brief)
      frame.LitleDataVariablePrint(*data);
    else
      frame.DataVariablePrint(*data);
  } else if (f.CIF == mciFixedData) {
    TDataFixed data;
    if (frame.DataFixedParse(&data) != 0) {
      out << "Error   = fixed data of " << f.dl << " bytes, 16 expected\n";
      result = FrameResult::DataFaulty;
    }
    frame.DataFixedPrint(data);
  } else {
    out << "(no data structure decoded for this CI)\n";
  }
  for (const QString &line : frame.OutRes())
    out << line << '\n';
  return result;
}

// Decodes every frame of one argument, in order (a trace file holds one frame per line or several
// back to back). Stops at the first frame that does not parse: what follows it cannot be framed.
bool decodeTelegram(const QString &arg, bool brief, QTextStream &out)
{
  out << "== " << arg << '\n';
  QByteArray bytes;
  const QString readError = readTelegram(arg, bytes);
  if (!readError.isEmpty()) {
    out << "Error   = " << readError << '\n';
    return false;
  }
  const auto all = std::span(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
  if (all.empty())
    return decodeFrame(all, brief, out) == FrameResult::Decoded;
  const bool several = frameLength(all) < qsizetype(all.size());
  bool ok = true;
  size_t offset = 0;
  for (int number = 1; offset < all.size(); ++number) {
    const auto rest = all.subspan(offset);
    const size_t length = std::min(size_t(frameLength(rest)), rest.size());
    if (several)
      out << "-- frame " << number << " at byte " << offset << '\n';
    const FrameResult result = decodeFrame(rest.first(length), brief, out);
    if (result == FrameResult::NotParsed)
      return false;
    ok = ok && result == FrameResult::Decoded;
    offset += length;
  }
  return ok;
}

} // namespace

int runDecodeCommand(const QStringList &args)
{
  bool brief = false;
  QStringList telegrams;
  for (const QString &arg : args) {
    if (arg == QLatin1String("--brief")) {
      brief = true;
    } else if (arg.startsWith(QLatin1String("--"))) {
      CliContext::fail(QStringLiteral("decode: unknown option ") + arg);
      return ExitUsage;
    } else {
      telegrams << arg;
    }
  }
  if (telegrams.isEmpty()) {
    CliContext::fail(QStringLiteral("decode: give at least one telegram (hex text or file)"));
    return ExitUsage;
  }
  QTextStream out(stdout);
  int status = ExitOk;
  for (const QString &telegram : telegrams) {
    if (!decodeTelegram(telegram, brief, out))
      status = ExitFailure;
  }
  return status;
}
