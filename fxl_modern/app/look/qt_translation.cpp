/*
 * Tries each folder in turn with a new translator and stops at the first that loads and installs.
 */
#include "fxl_modern/app/look/qt_translation.h"

#include "fxl_modern/app/look/resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace fxl::app {

bool install_german_qt_texts(QCoreApplication& app, const QStringList& folders) {
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_de"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            // The translator must outlive this call; the application is its parent and deletes it
            // at the end.
            return true;
        }
        delete translator;
    }
    return false;
}

QStringList qt_translation_folders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            resource_path(QStringLiteral("translations"))};
}

} // namespace fxl::app
