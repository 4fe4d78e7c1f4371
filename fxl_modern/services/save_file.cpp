#include "fxl_modern/services/save_file.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/services/cancellation.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <mutex>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace fxl::services {

namespace {

std::mutex g_hook_mutex;
WriteDenialHook g_hook;

bool denied_by_hook(const QString& path) {
    std::lock_guard lock(g_hook_mutex);
    return g_hook && g_hook(path);
}

// Whether the failure that just happened was a refusal for lack of permission. Read right
// after the failing call, before anything else can overwrite the system's error number.
bool last_failure_was_denial() {
#ifdef Q_OS_WIN
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
        code == ERROR_LOCK_VIOLATION) {
        return true;
    }
#endif
    return errno == EACCES || errno == EPERM;
}

// A target that exists but cannot even be opened for writing is held by another program (or
// protected); opening it without truncating changes nothing.
bool held_by_another_program(const QString& path) {
    QFile target(path);
    if (!target.exists()) {
        return false;
    }
    if (target.open(QIODevice::ReadWrite)) {
        target.close();
        return false;
    }
    return true;
}

[[noreturn]] void throw_denied(const QString& path, DenialSite site = DenialSite::File) {
    throw core::PermissionError(permission_denial_message(path, site));
}

[[noreturn]] void throw_failed(const QString& path, const QString& reason) {
    throw core::FileError(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2.")
                              .arg(QDir::toNativeSeparators(path), reason));
}

// The German cause of the failure that just happened on `file`.
QString cause_of(const QFileDevice& file) {
    return core::german_cause(core::last_system_error(), file.errorString());
}

} // namespace

QString permission_denial_message(const QString& path, DenialSite site) {
    if (site == DenialSite::Folder) {
        return QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: In den Ordner „%2“ darf "
                              "nicht geschrieben werden (keine Berechtigung).")
            .arg(QDir::toNativeSeparators(path),
                 QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    }
    return QStringLiteral("Keine Berechtigung, die Datei „%1“ zu schreiben. Vielleicht ist sie "
                          "gerade in einem anderen Programm geöffnet.")
        .arg(QDir::toNativeSeparators(path));
}

void set_write_denial_hook(WriteDenialHook hook) {
    std::lock_guard lock(g_hook_mutex);
    g_hook = std::move(hook);
}

void make_folder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) {
        return;
    }
    if (info.exists()) {
        throw core::FileError(QStringLiteral("„%1“ ist eine Datei, kein Ordner.")
                                  .arg(QDir::toNativeSeparators(folder)));
    }
    // find the deepest existing ancestor to explain a failure precisely
    QString ancestor = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(ancestor)) {
        const QString parent = QFileInfo(ancestor).path();
        if (parent == ancestor) {
            break;
        }
        ancestor = parent;
    }
    if (QFileInfo(ancestor).exists() && !QFileInfo(ancestor).isDir()) {
        throw core::FileError(QStringLiteral("„%1“ ist eine Datei, kein Ordner.")
                                  .arg(QDir::toNativeSeparators(ancestor)));
    }
    core::clear_system_error();
    if (!QDir().mkpath(folder)) {
        const core::SystemFailure failure = core::classify_system_error(core::last_system_error());
        if (!QFileInfo::exists(ancestor)) {
            throw core::FileError(
                QStringLiteral("Das Laufwerk oder der Ordner „%1“ ist nicht vorhanden.")
                    .arg(QDir::toNativeSeparators(ancestor)));
        }
        const QString cause = failure == core::SystemFailure::Other
                                  ? QStringLiteral("Zugriff verweigert?")
                                  : core::system_failure_text(failure);
        throw core::FileError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden (%2).")
                                  .arg(QDir::toNativeSeparators(folder), cause));
    }
}

void ensure_parent_folder(const QString& path) {
    make_folder(QFileInfo(path).absolutePath());
}

void refuse_overwriting_inputs(const QStringList& outputs, const QStringList& inputs) {
    for (const QString& output : outputs) {
        const QFileInfo out(output);
        if (!out.exists()) {
            continue; // every input exists, so a file that does not is none of them
        }
        for (const QString& input : inputs) {
            const QFileInfo in(input);
            // QFileInfo compares the files themselves: links resolved, case as the system has it
            if (in.exists() && in == out) {
                throw core::FileError(
                    QStringLiteral("Die Ausgabedatei „%1“ ist eine der eingelesenen Dateien und "
                                   "würde überschrieben. Bitte einen anderen Dateinamen wählen.")
                        .arg(QDir::toNativeSeparators(output)));
            }
        }
    }
}

void write_file_atomically(const QString& path, const std::function<void(QIODevice&)>& fill) {
    // A cancelled task stops before its first file; once one is written, it finishes.
    writing_point();
    if (denied_by_hook(path)) {
        throw_denied(path);
    }
    const QFileInfo target(path);
    if (target.isDir()) {
        throw_failed(path, QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner"));
    }
    if (target.exists() && !target.isWritable()) {
        throw_denied(path);
    }
    QSaveFile file(path);
    core::clear_system_error();
    if (!file.open(QIODevice::WriteOnly)) {
        // Opening creates the temporary file beside the target: a refusal here is the folder's
        // (a target that cannot be written was turned away above, one held open by another
        // program refuses only the final replacement).
        if (last_failure_was_denial()) {
            throw_denied(path, DenialSite::Folder);
        }
        throw_failed(path, cause_of(file));
    }
    core::clear_system_error();
    fill(file);
    if (file.error() != QFileDevice::NoError) {
        const bool denied = last_failure_was_denial();
        const QString reason = cause_of(file);
        file.cancelWriting();
        if (denied) {
            throw_denied(path);
        }
        throw_failed(path, reason);
    }
    core::clear_system_error();
    if (!file.commit()) {
        if (last_failure_was_denial() || held_by_another_program(path)) {
            throw_denied(path);
        }
        throw_failed(path, cause_of(file));
    }
}

void save_file_atomically(const QString& path, const QByteArray& data) {
    write_file_atomically(path, [&data](QIODevice& device) { device.write(data); });
}

} // namespace fxl::services
