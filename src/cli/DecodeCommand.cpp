#include "DecodeCommand.h"

#include "CliContext.h"
#include "MBusHexText.h"
#include "TMBus.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <memory>

namespace {

QString parseMeaning(int code)
{
  if (code > 0)
    return QStringLiteral("%1 more bytes needed").arg(code);
  switch (code) {
  case 0: return QStringLiteral("frame complete and checked");
  case -1: return QStringLiteral("nothing received");
  case -2: return QStringLiteral("wrong length");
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

// Decodes one telegram onto out; false when it does not parse or its data cannot be decoded.
bool decodeTelegram(const QString &arg, bool brief, QTextStream &out)
{
  out << "== " << arg << '\n';
  QByteArray bytes;
  const QString readError = readTelegram(arg, bytes);
  if (!readError.isEmpty()) {
    out << "Error   = " << readError << '\n';
    return false;
  }
  TMBus frame(0);
  const auto buffer = std::span(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
  const int code = frame.Parse(buffer, int(buffer.size()));
  out << "Parse   = " << code << " (" << parseMeaning(code) << ")\n";
  if (code != 0)
    return false;
  const TLongFrame &f = frame.Frame();
  out << "Frame   = " << kindName(f.typef);
  if (f.typef != mfSingle)
    out << ", C = " << hexByte(f.CF) << ", A = " << f.AF;
  if (f.typef == mfControl || f.typef == mfLong)
    out << ", CI = " << hexByte(f.CIF) << ", " << f.dl << " bytes of user data";
  out << '\n';
  if (f.typef != mfLong)
    return true;

  bool ok = true;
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
      ok = false;
    }
    frame.DataFixedPrint(data);
  } else {
    out << "(no data structure decoded for this CI)\n";
  }
  for (const QString &line : frame.OutRes())
    out << line << '\n';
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
