/*
 * Rewrites text so that Qt's widgets show it literally.
 */
#include "PlainText.h"

#include <QTextDocument>

QString MnemonicFree(const QString &text) {
  QString caption = text;
  // "R&D" becomes "R&&D", drawn with one ampersand; a second pass would double it again.
  return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString WindowTitleText(const QString &text) {
  QString title = text;
  return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString PlainToolTip(const QString &text) {
  // An empty text must stay empty, as Qt then shows no tooltip; converted, it would become markup.
  return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QMessageBox::StandardButton AskPlain(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, parent);
  // By default the box guesses the format from the text, so this must precede exec.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  return QMessageBox::StandardButton(box.exec());
}

void InformPlain(QWidget *parent, const QString &caption, const QString &text) {
  AskPlain(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}
