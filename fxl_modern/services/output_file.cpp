/*
 * Finds a place where an output file can be written. prepare_output turns the requested text into
 * an absolute path with a suffix, then tries its folder, the fallback folders and the default
 * folder in turn. A folder passes when it can be made and a probe file can be written in it. The
 * requested path is returned even if a file exists there; elsewhere free_place chooses an unused
 * name, and a notice tells the user where the output went and why.
 */
#include "fxl_modern/services/output_file.h"

#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/services/save_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <chrono>

namespace fxl::services {

namespace {

// Process id, time of day and microseconds keep the probes of parallel runs apart. Process 4242 at
// 09:05:07 with 1234 microseconds gives .fxl_write_test_4242_090507001234.tmp.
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

bool taken(const QString& path, const CompanionPaths& companions) {
    if (QFileInfo::exists(path)) {
        return true;
    }
    // The callback is optional; without one, only the path itself decides.
    if (companions) {
        for (const QString& companion : companions(path)) {
            if (QFileInfo::exists(companion)) {
                return true;
            }
        }
    }
    return false;
}

// The path itself when neither it nor a companion exists; otherwise the first free name with a
// time stamp, as the payload CSV takes one: stem_20260612_104512.xlsx, then …_2.xlsx.
QString free_place(const QString& path, const CompanionPaths& companions) {
    if (!taken(path, companions)) {
        return path;
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Splits at the last dot, so "a.b.xlsx" gives "a.b" and ".xlsx". A name whose only dot comes
    // first is all stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    const QString stamped =
        stem + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString candidate = QDir(info.path()).filePath(stamped + suffix);
    // Counts up until neither the name nor a companion exists. Nothing is created here, so the
    // name is free only as of this check.
    for (int n = 2; taken(candidate, companions); ++n) {
        candidate = QDir(info.path()).filePath(stamped + QStringLiteral("_%1").arg(n) + suffix);
    }
    return candidate;
}

// What the user reads when the requested folder could not take the output.
QString fallback_notice(const QString& requested_folder, const QString& cause,
                        const QString& fallback, const QString& target) {
    QString text =
        QStringLiteral("Der gewählte Ordner „%1“ konnte nicht verwendet werden: %2 Die Ausgabe "
                       "wurde deshalb in „%3“ gespeichert.")
            .arg(native(requested_folder), cause, native(QFileInfo(target).absolutePath()));
    // The names differ only when free_place had to step aside for something already there.
    if (target != fallback) {
        text += QStringLiteral(" Was dort schon unter dem Namen „%1“ lag, blieb unverändert; die "
                               "neue Datei heißt „%2“.")
                    .arg(QFileInfo(fallback).fileName(), QFileInfo(target).fileName());
    }
    return text;
}

} // namespace

void _verify_writable_dir(const QString& folder) {
    const QString probe = QDir(folder).filePath(probe_file_name());
    QFile file(probe);
    QString failure;
    // Reads the system's error code first, so it has to run right after the failed call, before
    // close and remove can change that code.
    auto describe = [&] {
        const int code = core::last_system_error();
        return QStringLiteral("In den Ordner „%1“ kann nicht geschrieben werden (%2).")
            .arg(native(folder), core::german_cause(code, file.errorString()));
    };
    // Keeps an error code left by earlier work from being reported as the cause of this failure.
    core::clear_system_error();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failure = describe();
    } else if (file.write("ok", 2) != 2 || !file.flush()) {
        failure = describe();
    }
    // The probe is closed and deleted before the error is thrown, so a failed write does not leave
    // it behind either.
    file.close();
    QFile::remove(probe); // a missing probe or a failed delete does not matter
    if (!failure.isEmpty()) {
        throw core::FileError(failure);
    }
}

PreparedOutput prepare_output(const QString& requested, const QString& default_name,
                              const QStringList& fallback_dirs, const CompanionPaths& companions) {
    QString text = requested.trimmed();
    // Strips the quotation marks that a path brings along when it is copied in quoted form.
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
    // A relative path is resolved against the current working directory.
    path = QFileInfo(path).absoluteFilePath();

    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool has_suffix = dot > 0 && dot < name.size() - 1;
    // "liste" with the default name "export.xlsx" becomes "liste.xlsx". A suffix the user gave is
    // kept, even when it differs from the default's.
    if (!has_suffix) {
        const qsizetype default_dot = default_name.lastIndexOf(u'.');
        if (default_dot >= 0) {
            path += default_name.mid(default_dot);
        }
    }
    const QString file_name = QFileInfo(path).fileName();

    // The requested path must stay at index 0, since the loop below treats that index differently.
    // The fallback folders take over the requested file name, while the last candidate has the
    // default name.
    QStringList candidates{path};
    for (const auto& folder : fallback_dirs) {
        if (!folder.trimmed().isEmpty()) {
            candidates.push_back(QDir(QDir::fromNativeSeparators(folder)).filePath(file_name));
        }
    }
    candidates.push_back(
        QFileInfo(QDir::fromNativeSeparators(core::default_output_path(default_name)))
            .absoluteFilePath());
    QString cause;
    QString first_cause;
    auto try_candidate = [&](const QString& candidate) {
        const QString folder = QFileInfo(candidate).absolutePath();
        try {
            make_folder(folder);
            _verify_writable_dir(folder);
            return true;
        } catch (const core::FxlError& e) {
            cause = e.message();
            // The requested folder is tried first, so its reason is the one kept here for the
            // notice, while cause is overwritten by later failures. Errors other than FxlError are
            // not caught and end the search.
            if (first_cause.isEmpty()) {
                first_cause = cause;
            }
            return false;
        }
    };
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (!try_candidate(candidates[i])) {
            continue;
        }
        // The requested path is returned without asking free_place, so an existing file there
        // keeps its name as the target, and the empty notice tells the caller that no fallback was
        // needed.
        if (i == 0) {
            return PreparedOutput{native(candidates[i]), QString()};
        }
        const QString target = free_place(candidates[i], companions);
        return PreparedOutput{native(target), fallback_notice(QFileInfo(path).absolutePath(),
                                                              first_cause, candidates[i], target)};
    }
    throw core::OutputFolderError(
        QStringLiteral(
            "Ausgabeordner kann nicht angelegt werden:\n%1\n\nUrsache: %2\n\nBitte unter "
            "'Speichern unter...' einen vorhandenen, beschreibbaren Ordner auswählen.")
            .arg(native(QFileInfo(path).absolutePath()), cause));
}

QString _prepare_output_file(const QString& requested, const QString& default_name,
                             const QStringList& fallback_dirs) {
    return prepare_output(requested, default_name, fallback_dirs).path;
}

} // namespace fxl::services
