/*
 * Helpers for tests that work with files on disk and with the program's own exceptions: a failed
 * write throws, while a failed read yields an empty array.
 */
#include "support/test_files.h"

#include "fxl_modern/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace fxl::test {

QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(name);
    // `name` may itself contain folders, so the parent of the joined path is created, not just
    // `dir`.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file " + path.toStdString());
    }
    return path;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Exceptions of other types pass through to the caller. `kind` keeps its old value when nothing is
// thrown.
QString error_message(const std::function<void()>& run, QString* kind) {
    try {
        run();
    } catch (const core::FxlError& e) {
        if (kind != nullptr) {
            *kind = QString::fromLatin1(e.kind());
        }
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace fxl::test
