#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool UseQtTranslation(const QString &languageLocale) {
  // Owned by the application object, so that it goes with it.
  static QPointer<QTranslator> installed;
  delete installed; // removes it from the application as well
  auto *translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(languageLocale), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}
