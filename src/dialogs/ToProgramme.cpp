/*
 * Builds the fixed-size "about" window with picture, version title and text, and serves its three
 * buttons. The system button looks for the first installed program from a list of candidates and
 * starts it; the support button opens the contact address through the desktop. Both then close the
 * window as OK does, and a missing or failed system program is reported in the log.
 */
#include "ToProgramme.h"

#include "LanguageText.h"
#include "Pictures.h"
#include "ShowHelp.h"
#include "TLogThread.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Buttons in a dialog are auto-default unless told otherwise, and would become the default when
// focused. Switching that off leaves the role to the one button given setDefault, here OK. The
// parent owns the result.
QPushButton *button(QWidget *parent, const char *name, const QString &text) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

} // namespace

ToProgramme::ToProgramme(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ToProgramme"));
  setWindowTitle(Lang("abCaption", "О программе"));

  auto *picture = new QLabel(this);
  picture->setPixmap(PicturePixmap(QStringLiteral("heat_calculator"), QSize(64, 64)));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  // ZRV2_VERSION must be a string literal, since it is joined to " v." at compile time.
  Label1 = new QLabel(Lang("abVersion", "\"Считыватель ЗРВ-2К\".") + QStringLiteral(" v." ZRV2_VERSION), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // font() returns a copy, so the changes take effect only with setFont below. The factor 1.2
  // makes a 10-point font 12 points.
  QFont titleFont = Label1->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
  Label1->setFont(titleFont);

  Label2 = new QLabel(Lang("abInfo", "Программа собирает и показывает показания тепловычислителей ЗРВ-2К. "
                                     "Программа поставляется «как есть», без каких-либо гарантий; "
                                     "автор не отвечает за последствия её использования. "
                                     "Все права защищены."),
                      this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  // A wrapping label has no natural width of its own; the minimum keeps the text from becoming a
  // narrow, tall column.
  Label2->setMinimumWidth(320);

  QPushButton *ok = button(this, "OK", QStringLiteral("ОК"));
  ok->setDefault(true);
  QPushButton *system = button(this, "System", Lang("btSystem", "О системе"));
  QPushButton *support = button(this, "Support", Lang("btSupport", "Поддержка"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(system, &QPushButton::clicked, this, &ToProgramme::SystemClick);
  connect(support, &QPushButton::clicked, this, &ToProgramme::SupportClick);
  new QShortcut(QKeySequence(Qt::Key_F1), this, &ShowHelp);

  auto *texts = new QVBoxLayout;
  texts->addWidget(Label1);
  texts->addSpacing(6);
  texts->addWidget(Label2);
  texts->addStretch();
  auto *top = new QHBoxLayout;
  top->addWidget(picture);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(system);
  buttons->addWidget(support);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The window takes the size its contents ask for and cannot be resized by the user, so longer
  // translated texts widen it by themselves.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The order is the order of preference; the same list names the choices in the log message of
// SystemClick.
QStringList ToProgramme::SystemInformationCandidates() {
  return {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"), QStringLiteral("gnome-system-monitor"),
          QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager")};
}

// Returns the full path of the first candidate found in the executable search path, or an empty
// string. With hardinfo absent and kinfocenter installed, the result is kinfocenter's path and the
// later names are not looked up.
QString ToProgramme::SystemInformationProgram() {
  for (const QString &name : SystemInformationCandidates()) {
    const QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty())
      return path;
  }
  return {};
}

void ToProgramme::SystemClick() {
  const QString program = SystemInformationProgram();
  // A fixed program without arguments: nothing typed by anyone reaches the command.
  if (program.isEmpty())
    LogAdd(Lang("abNoSystemInfo", "Программа сведений о системе не найдена; установите одну из: ") +
           SystemInformationCandidates().join(QStringLiteral(", ")));
  else if (!QProcess::startDetached(program, {}))
    LogAdd(Lang("abSystemFailed", "Не удалось запустить ") + program);
  // Reached in all three cases, started, not found or failed, so the window closes and a failure
  // is to be read in the log. The detached program goes on running after this one ends.
  accept();
}

void ToProgramme::SupportClick() {
  QDesktopServices::openUrl(ManualContactAddress());
  accept();
}
