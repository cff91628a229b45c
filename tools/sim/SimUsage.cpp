/*
 * Builds the help text as one string: a usage block of command forms, then explanatory paragraphs
 * wrapped to a fixed width. The command forms stay the same in every language, while the leading
 * word and the paragraphs are looked up by key, with Russian text handed over as the default. The
 * environment's language is applied before the first lookup, so that both follow it.
 */
#include "SimUsage.h"

#include "EnvironmentLanguage.h"
#include "TLanguageManager.h"
#include "WrappedText.h"

#include <QStringList>

namespace {
// Limits the paragraphs only. Command forms are appended unwrapped and may run past it: the first
// meter form has 98 characters and ends at column 113 behind the default indent of 15.
constexpr int kWidth = 100;

// The command forms as typed; each line after the first goes on under "zrv2sim".
const char *const kSynopsis[] = {
    "zrv2sim --help | --version",
    "zrv2sim meter [--tcp PORT | --pty] --address A | --bus A1,A2,... --number N [--energy gj|gcal|mwh]",
    "              [--days D] [--hours H] [--baud B] [--channels LIST] [--silent]",
    "              [--drop-after K] [--log FILE] [--start DATETIME] [--impossible-date DATETIME]",
    "              [--noise RATE [--seed S]] [--telegrams N] [--slow-answer MS]",
    "              [--answer-delay MS] [--close-in-answer K] [--echo]",
    "zrv2sim modem --pty [meter options] [--busy | --no-carrier | --no-dialtone | --dead | --garbage]",
    "zrv2sim collector --pty [--dump FILE | --meters N --days D --hours H [dump options]]",
    "              [--no-answer] [--error-end] [--pause-at N] [--endless] [--log FILE]",
    "zrv2sim make-dump --meters N --days D --hours H [dump options] --out FILE",
};

// The key is read as Latin-1 and the text as UTF-8, so keep keys to plain ASCII.
struct Paragraph {
  const char *key;
  const char *russian;
};

// Printed in this order. Adjacent literals are joined with nothing between them, so a piece that
// ends between two words must carry the space itself.
const Paragraph kParagraphs[] = {
    {"simHelpLine",
     "Первая строка на stdout — подчинённое устройство (--pty) или \"tcp 127.0.0.1:PORT\" (--tcp; порт 0 "
     "выбирает свободный). --baud задаёт темп линии, 11 бит на символ; с --silent счётчик никогда не "
     "отвечает; --drop-after перестаёт отвечать после K запросов; --log дописывает каждый полученный запрос."},
    {"simHelpBus", "--bus ставит на линию по счётчику на каждый адрес, i-й (с 0) с заводским номером N + i (адрес, "
                   "названный дважды, держит два счётчика, и их ответы сталкиваются)."},
    {"simHelpClock", "--start ставит часы счётчика (YYYY-MM-DDTHH:MM[:SS], по умолчанию сейчас); --impossible-date "
                     "посылает запись этого времени с 13-м месяцем в дате; --noise портит каждый байт счётчика с "
                     "вероятностью RATE (от 0 до 1, один бит; --seed S, по умолчанию 1, повторяет прогон)."},
    {"simHelpRepeat", "REQ_UD2 с FCV и FCB последнего отвеченного получает тот же ответ ещё раз."},
    {"simHelpTelegrams", "--telegrams N посылает каждое чтение N телеграммами (DIF 1F: дальше ещё; следующий REQ_UD2 с "
                         "переключённым FCB забирает следующую); --slow-answer растягивает каждый длинный ответ на MS "
                         "миллисекунд; --close-in-answer закрывает TCP-соединение посреди K-го длинного ответа; --echo "
                         "возвращает каждый запрос перед ответом, как отражающий преобразователь уровней."},
    {"simHelpAnswerDelay", "--answer-delay начинает каждый длинный ответ через MS миллисекунд после запроса."},
    {"simHelpModem", "--garbage модема отвечает на набор номера шумом вместо CONNECT."},
    {"simHelpChannels",
     "Каналы — имена полей через запятую (по умолчанию E1,E2,V1,V2,T1,T2,T3,T4,Q1,P1,ERROR1,TON,TRUN,TQMAX1)."},
    {"simHelpDump", "Параметры дампа: --number N (первый заводской номер, по умолчанию 10000001; следующие счётчики "
                    "идут по порядку), --energy, --channels, --start — как у meter."},
    {"simHelpCollector",
     "Накопитель отдаёт файл дампа или дамп, составленный по параметрам; --no-answer оставляет каждую "
     "команду без ответа, --error-end закрывает дамп ответом vgzerr, --pause-at N один раз замирает после "
     "N байт дампа (блок там обрывается, а остаток идёт после его подтверждения вместо закрывающего "
     "ответа), --endless никогда не кончает дамп (после памяти снова посылает память, блок за блоком), "
     "--log дописывает каждую полученную команду (и E5 на каждое подтверждение)."},
};
} // namespace

QString SimUsage() {
  UseLanguageOfEnvironment();
  const QString word = LanguageManager().Get(QStringLiteral("clUsageWord"), QStringLiteral("использование:"));
  QString text = word + QLatin1Char(' ') + QLatin1String(kSynopsis[0]) + QLatin1Char('\n');
  // Counted in characters, not bytes: the default word has 14, which gives 15 spaces, and a
  // translation of another length shifts the block with it.
  const QString indent(word.size() + 1, QLatin1Char(' '));
  // Starts at 1 because form 0 already stands beside the usage word. The entries that begin with
  // 14 spaces of their own line up after "zrv2sim meter ".
  for (size_t i = 1; i < std::size(kSynopsis); ++i)
    text += indent + QLatin1String(kSynopsis[i]) + QLatin1Char('\n');
  for (const Paragraph &paragraph : kParagraphs) {
    // The usage block already ends its last line, so this leaves an empty line before the first
    // paragraph.
    text += QLatin1Char('\n');
    // The Russian default needs fromUtf8, since a Latin-1 conversion would turn each byte of a
    // Cyrillic letter into a separate character.
    AppendWrapped(text, LanguageManager().Get(QLatin1String(paragraph.key), QString::fromUtf8(paragraph.russian)), 0,
                  kWidth);
  }
  return text;
}
