#pragma once
// Names, serial numbers, paths and log lines are the operator's own text: every widget shows them
// character for character, never as markup, a keyboard mnemonic or a window-modified mark.

#include <QMessageBox>
#include <QString>

// A tab or button caption: '&' would underline the next letter and vanish.
QString MnemonicFree(const QString &text);
// A window title: "[*]" would be taken for the place of the modified mark.
QString WindowTitleText(const QString &text);
// A tooltip: tooltips that look like markup are shown as markup, so the text is turned into rich
// text that reads as typed.
QString PlainToolTip(const QString &text);

// An information box with OK whose text may hold a name.
void InformPlain(QWidget *parent, const QString &caption, const QString &text);
// A message box whose text may hold a name; answers as QMessageBox::exec does.
QMessageBox::StandardButton AskPlain(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton);
