/*
 * Lists the stored chart line styles or changes the colour and width of one of them, which its FID
 * and FTYPE pick out together. Both paths take the arguments apart before they query the styles,
 * and they show and accept widths one higher than the stored number, so a listed value can be
 * typed back unchanged. A change checks all its options first and writes afterwards, so a mistake
 * late in the line does not leave half a change behind.
 */
#include "ColorsCommand.h"

#include "CliContext.h"
#include "CliValues.h"
#include "LineStyles.h"
#include "MachineOutput.h"
#include "TInterbaseDB.h"
#include "TLanguageManager.h"
#include "UsageText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace {

// TakeFormatOption takes its option out of args, so whatever is left is an argument the listing
// does not know. Its own problem text goes before the general one.
int listColors(TCounterDB &db, QStringList args) {
  OutputFormat format = OutputFormat::Table;
  const QString problem = TakeFormatOption(args, format);
  if (!problem.isEmpty() || !args.isEmpty()) {
    CliContext::fail(
        problem.isEmpty()
            ? LanguageManager().Get(QStringLiteral("clColorsArguments"),
                                    QStringLiteral("команда colors принимает только --format table|json или set"))
            : problem);
    return ExitUsage;
  }
  QTextStream out(stdout);
  QJsonArray rows;
  // Table lines go out as the loop runs, while JSON is gathered and printed once as a single
  // array, empty when there are no styles.
  for (const TLineStyle &style : LoadLineStyles(db)) {
    // Widths are shown as the dialog's list numbers them: 1 to 5.
    if (format == OutputFormat::Json)
      rows.append(QJsonObject{{QStringLiteral("fid"), qint64(style.FID)},
                              {QStringLiteral("ftype"), style.FTYPE},
                              {QStringLiteral("parameter"), LineStyleParameter(style)},
                              {QStringLiteral("color"), LineColorText(style.COLOR)},
                              {QStringLiteral("width"), style.WIDTH + 1}});
    else
      out << QString::number(style.FID).rightJustified(15) << ' ' << style.FTYPE << ' ' << LineColorText(style.COLOR)
          << ' ' << style.WIDTH + 1 << ' ' << LineStyleParameter(style) << '\n';
  }
  if (format == OutputFormat::Json)
    PrintJson(rows);
  return ExitOk;
}

int setColors(TCounterDB &db, QStringList args) {
  const QString usage = UsageWord() + QStringLiteral(" colors set FID FTYPE [--color #RRGGBB] [--width 1..5]");
  if (args.size() < 2) {
    CliContext::fail(usage);
    return ExitUsage;
  }
  const std::optional<int64_t> fid = ParseId(args.takeFirst());
  const QString ftypeText = args.takeFirst();
  if (!fid || (ftypeText != QLatin1String("0") && ftypeText != QLatin1String("1"))) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clColorsKeys"),
                              QStringLiteral("FID — маска поля или тип вычисляемого столбца, FTYPE — 0 или 1, "
                                             "как их показывает zrv2cli colors")) +
        QStringLiteral("; ") + usage);
    return ExitUsage;
  }
  const auto ftype = int16_t(ftypeText.toShort());
  std::optional<int64_t> color;
  std::optional<int> width;
  while (!args.isEmpty()) {
    const QString option = args.takeFirst();
    // A missing value becomes an empty text, which toInt refuses for --width, so the usual message
    // covers that case.
    const QString value = args.isEmpty() ? QString() : args.takeFirst();
    // Starts as refused so that an option matching neither branch ends in the error.
    bool refused = true;
    if (option == QLatin1String("--color")) {
      color = LineColorFromText(value);
      refused = !color;
    } else if (option == QLatin1String("--width")) {
      bool ok = false;
      // A failed conversion still puts 0 into width, but the return below comes before it is used.
      width = value.toInt(&ok);
      refused = !ok || *width < 1 || *width > LineWidthCount;
    }
    if (refused) {
      CliContext::fail(
          LanguageManager()
              .Get(QStringLiteral("clColorsBadValue"),
                   QStringLiteral("%1 не принимает \"%2\": для --color нужен #RRGGBB, для --width — от 1 до 5"))
              .arg(option, value) +
          QStringLiteral("; ") + usage);
      return ExitUsage;
    }
  }
  if (!color && !width) {
    CliContext::fail(
        LanguageManager().Get(QStringLiteral("clColorsNothingToChange"), QStringLiteral("изменять нечего")) +
        QStringLiteral("; ") + usage);
    return ExitUsage;
  }
  // An update of a line that has no row would change nothing and say so to nobody.
  if (!LoadLineStyle(db, *fid, ftype)) {
    CliContext::fail(LanguageManager()
                         .Get(QStringLiteral("clColorsNoStyle"),
                              QStringLiteral("нет стиля линии %1 %2; стили линий показывает zrv2cli colors"))
                         .arg(*fid)
                         .arg(ftype));
    return ExitUsage;
  }
  if (color)
    SetLineColor(db, *fid, ftype, *color);
  // Back to the stored count from 0: --width 3 stores 2, which the listing shows as 3 again.
  if (width)
    SetLineWidth(db, *fid, ftype, *width - 1);
  return ExitOk;
}

} // namespace

int runColorsCommand(CliContext &context, const QStringList &args) {
  TInterbaseDB &db = context.database();
  if (!args.isEmpty() && args.first() == QLatin1String("set"))
    return setColors(db, args.mid(1));
  return listColors(db, args);
}
