// Stands in for fxl-cli as the .xls reading child, so that tests can make the child misbehave
// in each way the parent must survive. The file's base name says what to do; the file itself
// is never read.
#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/table_stream.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void answer(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

fxl::core::DataTable small_table() {
    fxl::core::DataTable table;
    table.add_column(QStringLiteral("Nachname"), {QStringLiteral("Meyer")});
    table.add_column(QStringLiteral("Gesamtpunkte"), {12.0}, true);
    return table;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const QString mode = QFileInfo(QString::fromLocal8Bit(argv[2])).completeBaseName();
    if (mode == QLatin1String("tabelle")) {
        answer(fxl::core::encode_table_stream(small_table()));
        return 0;
    }
    if (mode == QLatin1String("abgelehnt")) {
        answer(fxl::core::encode_error_stream(QStringLiteral("FormatError"),
                                              QStringLiteral("Eine eigene Ablehnung.")));
        return 3;
    }
    if (mode == QLatin1String("absturz")) {
        answer("FXL-TABLE 1\n2 1\n"); // half an answer, then the crash
        std::abort();
    }
    if (mode == QLatin1String("speicherfehler")) {
        std::raise(SIGSEGV);
    }
    if (mode == QLatin1String("haengt")) {
        answer("FXL-TABLE 1\n");
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (mode == QLatin1String("stumm_mit_status")) {
        return 1;
    }
    if (mode == QLatin1String("muell")) {
        answer("Dies ist keine Tabelle.\n");
        return 0;
    }
    if (mode == QLatin1String("tabelle_mit_fehlerstatus")) {
        answer(fxl::core::encode_table_stream(small_table()));
        return 3;
    }
    if (mode == QLatin1String("ablehnung_ohne_status")) {
        answer(fxl::core::encode_error_stream(QStringLiteral("FormatError"),
                                              QStringLiteral("Eine eigene Ablehnung.")));
        return 0;
    }
    if (mode == QLatin1String("leere_ablehnung")) {
        answer(fxl::core::encode_error_stream(QStringLiteral("FormatError"), QString()));
        return 3;
    }
    return 2;
}
