#include "fxl_modern/services/output_file.h"

#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/services/save_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <chrono>

namespace fxl::services {

namespace {

QString probe_file_name() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto micros = duration_cast<microseconds>(now).count() % 1000000;
    const QTime t = QTime::currentTime();
    return QStringLiteral(".fxl_write_test_%1_%2%3%4%5.tmp")
        .arg(QCoreApplication::applicationPid())
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'))
        .arg(t.second(), 2, 10, QChar(u'0'))
        .arg(static_cast<qint64>(micros), 6, 10, QChar(u'0'));
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

void _verify_writable_dir(const QString& folder) {
    const QString probe = QDir(folder).filePath(probe_file_name());
    QFile file(probe);
    QString failure;
    auto describe = [&] {
        const int code = core::last_system_error();
        return QStringLiteral("In den Ordner „%1“ kann nicht geschrieben werden (%2).")
            .arg(native(folder), core::german_cause(code, file.errorString()));
    };
    core::clear_system_error();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failure = describe();
    } else if (file.write("ok", 2) != 2 || !file.flush()) {
        failure = describe();
    }
    file.close();
    QFile::remove(probe); // a missing probe or a failed delete does not matter
    if (!failure.isEmpty()) {
        throw core::FileError(failure);
    }
}

QString _prepare_output_file(const QString& requested, const QString& default_name,
                             const QStringList& fallback_dirs) {
    QString text = requested.trimmed();
    while (text.startsWith(u'"')) {
        text.remove(0, 1);
    }
    while (text.endsWith(u'"')) {
        text.chop(1);
    }
    if (text.isEmpty()) {
        text = core::default_output_path(default_name);
    }
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(text));
    path = QFileInfo(path).absoluteFilePath();

    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool has_suffix = dot > 0 && dot < name.size() - 1;
    if (!has_suffix) {
        const qsizetype default_dot = default_name.lastIndexOf(u'.');
        if (default_dot >= 0) {
            path += default_name.mid(default_dot);
        }
    }
    const QString file_name = QFileInfo(path).fileName();

    QStringList candidates{path};
    for (const auto& folder : fallback_dirs) {
        if (!folder.trimmed().isEmpty()) {
            candidates.push_back(QDir(QDir::fromNativeSeparators(folder)).filePath(file_name));
        }
    }
    QString cause;
    auto try_candidate = [&cause](const QString& candidate) {
        const QString folder = QFileInfo(candidate).absolutePath();
        try {
            make_folder(folder);
            _verify_writable_dir(folder);
            return true;
        } catch (const core::FxlError& e) {
            cause = e.message();
            return false;
        }
    };
    for (const auto& candidate : candidates) {
        if (try_candidate(candidate)) {
            return native(candidate);
        }
    }
    const QString fallback =
        QFileInfo(QDir::fromNativeSeparators(core::default_output_path(default_name)))
            .absoluteFilePath();
    if (try_candidate(fallback)) {
        return native(fallback);
    }
    throw core::OutputFolderError(
        QStringLiteral(
            "Ausgabeordner kann nicht angelegt werden:\n%1\n\nUrsache: %2\n\nBitte unter "
            "'Speichern unter...' einen vorhandenen, beschreibbaren Ordner auswählen.")
            .arg(native(QFileInfo(path).absolutePath()), cause));
}

} // namespace fxl::services
