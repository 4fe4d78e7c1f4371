/*
 * Runs a helper program to read a workbook and turns its output back into a table or an exception.
 * The parent finds the helper, starts it with the file's path, gathers its standard output under a
 * time and size limit, and decodes the answer only after the child has ended. The child's side
 * reads the workbook, encodes the table or the error, and signals which of the two it sent by its
 * exit status. Both sides must agree on the stream format and on these statuses.
 */
#include "fxl_modern/services/xls_child_reader.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/table_stream.h"
#include "fxl_modern/core/xlsx_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace fxl::services {

namespace {

// An answer larger than this is no table of an .xls sheet (65,536 rows of 256 columns).
constexpr qint64 kMaxAnswerBytes = 1024LL * 1024 * 1024;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString helper_file_name() {
#ifdef Q_OS_WIN
    return QStringLiteral("fxl-cli.exe");
#else
    return QStringLiteral("fxl-cli");
#endif
}

[[noreturn]] void throw_damaged(const QString& path) {
    throw core::FormatError(
        QStringLiteral("Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")
            .arg(native(path)));
}

// The reading error the child reported, as the same kind of error here.
[[noreturn]] void rethrow(const core::StreamedError& error, const QString& path) {
    // An error without a text would tell the user nothing, so the general message takes its place.
    if (error.message.trimmed().isEmpty()) {
        throw_damaged(path);
    }
    // FileError keeps its type; any other kind arrives as FormatError.
    if (error.kind == QLatin1String("FileError")) {
        throw core::FileError(error.message);
    }
    throw core::FormatError(error.message);
}

} // namespace

QString xls_helper_program() {
    QStringList folders;
    // applicationDirPath needs an application object, so without one only the environment variable
    // counts.
    if (QCoreApplication::instance() != nullptr) {
        folders << QCoreApplication::applicationDirPath();
    }
    const QString bin_dir = qEnvironmentVariable("FXL_BIN_DIR");
    if (!bin_dir.isEmpty()) {
        folders << bin_dir;
    }
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(helper_file_name()));
        if (candidate.isFile() && candidate.isExecutable()) {
            return candidate.absoluteFilePath();
        }
    }
    return {};
}

core::DataTable read_xls_in_child(const QString& path, std::chrono::milliseconds time_limit) {
    const QString program = xls_helper_program();
    if (program.isEmpty()) {
        throw core::FileError(
            QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Das Hilfsprogramm „%2“ "
                           "für alte Excel-Dateien fehlt neben dem Programm. Bitte das Programm "
                           "neu installieren.")
                .arg(native(path), helper_file_name()));
    }
    QProcess child;
    child.setProgram(program);
    // The arguments go to the child as a list without a shell, so blanks in the path need no
    // quoting.
    child.setArguments(
        {QString::fromLatin1(kXlsHelperCommand), native(QFileInfo(path).absoluteFilePath())});
    child.setStandardInputFile(QProcess::nullDevice());
    // the child's complaints (a sanitizer's report, say) are no answer
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the child, so that the time spent starting counts against the limit too.
    clock.start();
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(static_cast<int>(time_limit.count()))) {
        throw core::FileError(
            QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Das Hilfsprogramm „%2“ "
                           "lässt sich nicht starten.")
                .arg(native(path), native(program)));
    }
    const auto remaining = [&] {
        // Never below 0, because Qt takes a negative timeout of -1 as waiting without end.
        return static_cast<int>(std::max<qint64>(0, time_limit.count() - clock.elapsed()));
    };
    QByteArray answer;
    bool stopped = false;
    while (child.state() != QProcess::NotRunning) {
        if (remaining() == 0 || answer.size() > kMaxAnswerBytes) {
            stopped = true;
            break;
        }
        // Slices of at most a second make the loop check both limits again even while the child is
        // silent. With 400 ms left, the slice is 400 ms.
        const int slice = std::min(remaining(), 1000);
        if (!child.waitForReadyRead(slice) && child.state() != QProcess::NotRunning) {
            // nothing to read (standard output may be closed): wait for the end instead
            child.waitForFinished(slice);
        }
        answer += child.readAllStandardOutput();
    }
    if (stopped) {
        child.kill();
        child.waitForFinished(5000);
        // Both limits end up here; the size of the answer tells which message fits.
        if (answer.size() > kMaxAnswerBytes) {
            throw_damaged(path);
        }
        throw core::FormatError(
            QStringLiteral("Die Datei „%1“ ist vermutlich beschädigt: Das Lesen dauerte zu lange "
                           "und wurde abgebrochen.")
                .arg(native(path)));
    }
    // Collects output still buffered, for instance if the child had ended before the loop's first
    // pass.
    answer += child.readAllStandardOutput();
    const bool clean_exit = child.exitStatus() == QProcess::NormalExit;
    // Only 0 and kXlsRefusedExit come with a usable answer. Statuses 2 and 4 of run_xls_helper
    // count as damage, like a crash.
    if (!clean_exit || (child.exitCode() != 0 && child.exitCode() != kXlsRefusedExit)) {
        throw_damaged(path);
    }
    std::variant<core::DataTable, core::StreamedError> decoded;
    try {
        decoded = core::decode_stream(answer);
    } catch (const core::FormatError&) {
        throw_damaged(path);
    }
    if (auto* table = std::get_if<core::DataTable>(&decoded)) {
        // Status and content must match: a table goes with 0, an error with kXlsRefusedExit. A
        // contradiction is treated as a damaged file.
        if (child.exitCode() != 0) {
            throw_damaged(path);
        }
        return std::move(*table);
    }
    if (child.exitCode() != kXlsRefusedExit) {
        throw_damaged(path);
    }
    rethrow(std::get<core::StreamedError>(decoded), path);
}

int run_xls_helper(const QStringList& arguments) {
    if (arguments.size() != 1) {
        return 2;
    }
#ifdef Q_OS_WIN
    // the stream is bytes: no line-end translation on the way out
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QByteArray answer;
    int status = 0;
    try {
        answer = core::encode_table_stream(core::read_result_workbook(arguments.first()));
    } catch (const core::FxlError& e) {
        // Kind and message travel separately, so that rethrow can choose the exception type in the
        // parent.
        answer = core::encode_error_stream(QString::fromLatin1(e.kind()), e.message());
        status = kXlsRefusedExit;
    }
    QFile out;
    // A short write or a failed flush must not end with status 0 or 3, or the parent would try to
    // decode a truncated answer.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(answer) != answer.size() ||
        !out.flush()) {
        return 4;
    }
    return status;
}

} // namespace fxl::services
