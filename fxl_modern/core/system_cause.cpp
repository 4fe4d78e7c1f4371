/*
 * Turns system error numbers and error texts into a small set of failures and their German
 * phrases. One table per platform pairs codes with failures and serves both ways of lookup: by
 * number, and by the system's own text for each number. Callers clear the error number, run the
 * operation, read the number at once and pass it on together with the error text.
 */
#include "fxl_modern/core/system_cause.h"

#include <QtGlobal>
#include <cerrno>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace fxl::core {

namespace {

struct KnownCode {
    int code;
    SystemFailure failure;
};

// The codes each common failure is reported with on this system.
#ifdef Q_OS_WIN
constexpr KnownCode kKnownCodes[] = {
    {ERROR_ACCESS_DENIED, SystemFailure::NoPermission},
    {ERROR_PRIVILEGE_NOT_HELD, SystemFailure::NoPermission},
    {ERROR_DISK_FULL, SystemFailure::NoSpace},
    {ERROR_HANDLE_DISK_FULL, SystemFailure::NoSpace},
    {ERROR_WRITE_PROTECT, SystemFailure::ReadOnlyMedium},
    {ERROR_SHARING_VIOLATION, SystemFailure::InUse},
    {ERROR_LOCK_VIOLATION, SystemFailure::InUse},
    {ERROR_USER_MAPPED_FILE, SystemFailure::InUse},
    {ERROR_FILE_NOT_FOUND, SystemFailure::NotFound},
    {ERROR_PATH_NOT_FOUND, SystemFailure::NotFound},
    {ERROR_INVALID_DRIVE, SystemFailure::NotFound},
    {ERROR_BAD_NETPATH, SystemFailure::NotFound},
    {ERROR_BAD_NET_NAME, SystemFailure::NotFound},
};
#else
// Several codes may share a failure. Both lookups scan from the top and stop at the first hit, so
// the order matters if one system text is contained in another.
constexpr KnownCode kKnownCodes[] = {
    {EACCES, SystemFailure::NoPermission},  {EPERM, SystemFailure::NoPermission},
    {ENOSPC, SystemFailure::NoSpace},       {EDQUOT, SystemFailure::NoSpace},
    {EROFS, SystemFailure::ReadOnlyMedium}, {EBUSY, SystemFailure::InUse},
    {ETXTBSY, SystemFailure::InUse},        {ENOENT, SystemFailure::NotFound},
    {ENOTDIR, SystemFailure::NotFound},     {ENXIO, SystemFailure::NotFound},
};
#endif

} // namespace

SystemFailure classify_system_error(int code) {
    for (const KnownCode& known : kKnownCodes) {
        if (known.code == code) {
            return known.failure;
        }
    }
    return SystemFailure::Other;
}

int last_system_error() {
#ifdef Q_OS_WIN
    return static_cast<int>(GetLastError());
#else
    return errno;
#endif
}

// Successful calls need not reset the number, so an old value would otherwise survive. On Windows
// errno is reset as well, although last_system_error reads only GetLastError there.
void clear_system_error() {
#ifdef Q_OS_WIN
    SetLastError(0);
#endif
    errno = 0;
}

QString system_failure_text(SystemFailure failure) {
    switch (failure) {
    case SystemFailure::NoPermission:
        return QStringLiteral("keine Berechtigung");
    case SystemFailure::NoSpace:
        return QStringLiteral("kein Speicherplatz mehr frei");
    case SystemFailure::ReadOnlyMedium:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case SystemFailure::InUse:
        return QStringLiteral("die Datei wird gerade von einem anderen Programm verwendet");
    case SystemFailure::NotFound:
        return QStringLiteral("der Pfad wurde nicht gefunden");
    // Other leaves the switch and yields the empty text. Without a default label, compilers can
    // warn when a new enumerator has no phrase.
    case SystemFailure::Other:
        break;
    }
    return {};
}

QString german_cause(int code, const QString& system_text) {
    // Qt puts the system's text of the error number into its error strings at the moment of
    // the failure, so the text is the surer witness; the number may be stale by now.
    SystemFailure failure = SystemFailure::Other;
    if (!system_text.isEmpty()) {
        for (const KnownCode& known : kKnownCodes) {
            const QString text = qt_error_string(known.code);
            // The test for an empty text is needed because every string contains the empty one,
            // which would make that entry match at once.
            if (!text.isEmpty() && system_text.contains(text, Qt::CaseInsensitive)) {
                failure = known.failure;
                break;
            }
        }
    }
    // The number decides only if no known text was found: a text with the ENOSPC message and the
    // code EACCES give NoSpace.
    if (failure == SystemFailure::Other) {
        failure = classify_system_error(code);
    }
    if (failure != SystemFailure::Other) {
        return system_failure_text(failure);
    }
    const QString own = system_text.trimmed();
    return own.isEmpty() ? QStringLiteral("unbekannter Fehler") : own;
}

} // namespace fxl::core
