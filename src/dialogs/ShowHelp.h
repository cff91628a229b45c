#pragma once
// The help that F1 opens with the desktop's viewer: the compiled help file beside the program when
// there is one, else the HTML manual in the interface language, beside the program (build tree)
// or in the installed documentation folder.

#include <QString>
#include <QUrl>

// "ru" when the interface is Russian, "en" for any other language: the manual's two editions.
QString ManualLanguage();

// The manual's page in `language` for a program in `programFolder`: its "manual" folder when that
// holds the page, else the installed ../share/doc/zrv2/manual; the former when neither does.
QString ManualPath(const QString &programFolder, const QString &language);

// MeterHelp.chm in `programFolder` when it exists, else ManualPath.
QString HelpFilePath(const QString &programFolder, const QString &language);

// HelpFilePath of the running program in the interface language.
QString HelpFilePath();

// The manual's contact section in the interface language, as a file address.
QUrl ManualContactAddress();

// Asks the desktop to open HelpFilePath(); nothing is checked or reported.
void ShowHelp();
