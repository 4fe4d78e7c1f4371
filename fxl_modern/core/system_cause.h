#pragma once

#include <QString>

namespace fxl::core {

// The common reasons why the system refuses a file operation. Messages name them in German:
// the system's own texts are English ("Permission denied") on most machines.
enum class SystemFailure { NoPermission, NoSpace, ReadOnlyMedium, InUse, NotFound, Other };

// The failure a system error number stands for: errno on Unix-like systems, the code of
// GetLastError() on Windows.
SystemFailure classify_system_error(int code);

// The system error number of the call that just failed (errno, or GetLastError() on Windows).
// Read it right after the failing call, before anything else can overwrite it.
int last_system_error();
// Clears the system error number before a call whose failure will be explained, so that a
// number left over from an earlier call is not taken for its cause.
void clear_system_error();

// The German phrase for a common failure ("keine Berechtigung"); empty for Other.
QString system_failure_text(SystemFailure failure);

// The cause of a failed file operation as a German phrase, without a full stop: the phrase of
// the common failure whose system text `system_text` (a Qt error string such as
// QFile::errorString()) contains; else that of the common failure `code` stands for; else
// `system_text` itself, or "unbekannter Fehler" when that is empty too.
QString german_cause(int code, const QString& system_text);

} // namespace fxl::core
