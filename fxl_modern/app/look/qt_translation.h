#pragma once

#include <QStringList>

class QCoreApplication;

namespace fxl::app {

// Qt's own texts in the window (standard buttons, Qt's file dialogs, the context menu of text
// fields) in German like everything else, whatever language the computer is set to. The first
// of `folders` that holds Qt's German translation wins; without one, Qt keeps its English
// texts. Returns whether a translation was installed.
bool install_german_qt_texts(QCoreApplication& app, const QStringList& folders);

// Where Qt's translations are found: Qt's own folder, then "translations" beside the program
// (where a Windows package puts them).
QStringList qt_translation_folders();

} // namespace fxl::app
