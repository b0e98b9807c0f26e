/*
 * Builds one translator owned by the application, tries each folder in turn and installs it on the
 * first successful load, or discards it.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace talpex::shell {

QTranslator* LoadQtTranslations(QCoreApplication& app) {
  const QString folders[] = {
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
  };
  // The same translator is reused for each folder; its parent frees it with the application.
  auto* translator = new QTranslator(&app);
  for (const QString& folder : folders) {
    if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      return translator;
    }
  }
  // Never installed, so it is deleted here instead of waiting for the application.
  delete translator;
  return nullptr;
}

}  // namespace talpex::shell
