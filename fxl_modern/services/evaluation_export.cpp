#include "fxl_modern/services/evaluation_export.h"

#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/services/compact_results_pdf.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/evaluation_workbook.h"
#include "fxl_modern/services/output_file.h"
#include "fxl_modern/services/progress.h"
#include "fxl_modern/services/ranking_engine.h"
#include "fxl_modern/services/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <functional>
#include <future>

namespace fxl::services {

namespace {

// The workbook's folder and stem with another ending ("_kompakt.pdf", ".csv").
QString beside(const QString& workbook, const QString& ending) {
    const QFileInfo info(workbook);
    return QDir(info.path()).filePath(info.completeBaseName() + ending);
}

// Writes one extra output; a failure is recorded instead of thrown, since the workbook the
// teacher asked for first already stands.
void write_extra(EvaluationResult& result, const QString& what, const QString& path,
                 const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception& e) {
        result.failed_outputs.push_back({what, path, core::error_message(e)});
    } catch (...) {
        result.failed_outputs.push_back(
            {what, path,
             QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.")
                 .arg(QDir::toNativeSeparators(path))});
    }
}

} // namespace

QString failed_output_message(const FailedOutput& failed) {
    return QStringLiteral("Die %1 wurde nicht geschrieben: %2").arg(failed.what, failed.cause);
}

EvaluationResult run_evaluation_export(const EvaluationOptions& options) {
    EvaluationResult result = _evaluate(options);

    // In a fallback folder no earlier evaluation, CSV or compact list is replaced.
    const PreparedOutput prepared = prepare_output(
        options.out_xlsx, core::default_evaluation_filename(), {}, [&options](const QString& path) {
            QStringList companions;
            if (options.export_wide_csv) {
                companions << beside(path, QStringLiteral(".csv"));
            }
            if (options.export_compact_pdf) {
                companions << beside(path, QStringLiteral("_kompakt.pdf"));
            }
            return companions;
        });
    const QString& xlsx = prepared.path;
    if (!prepared.notice.isEmpty()) {
        result.notices.push_back(prepared.notice);
    }

    const QString csv = beside(xlsx, QStringLiteral(".csv"));
    // A workbook named ….csv would be replaced by the CSV written after it and lost, while
    // the result still named it. Compared without regard to case, as Windows names files.
    if (options.export_wide_csv &&
        QFileInfo(csv).absoluteFilePath().compare(QFileInfo(xlsx).absoluteFilePath(),
                                                  Qt::CaseInsensitive) == 0) {
        throw core::FileError(
            QStringLiteral("Die Excel-Datei „%1“ würde von der CSV-Datei gleichen Namens "
                           "überschrieben. Bitte für die Excel-Datei einen Namen mit der Endung "
                           "„.xlsx“ wählen.")
                .arg(QDir::toNativeSeparators(xlsx)));
    }

    const QString pdf = beside(xlsx, QStringLiteral("_kompakt.pdf"));
    QStringList outputs{xlsx};
    if (options.export_wide_csv) {
        outputs << csv;
    }
    if (options.export_compact_pdf) {
        outputs << pdf;
    }
    refuse_overwriting_inputs(outputs, options.files);

    // The CSV and the compact list do not depend on the workbook: they are made on threads of
    // their own while the workbook is written, and written after it, as one after the other.
    const core::DataTable& summary = result.summary_df;
    std::future<QByteArray> csv_bytes_made;
    if (options.export_wide_csv) {
        csv_bytes_made = std::async(std::launch::async, [&summary] { return csv_bytes(summary); });
    }
    std::future<QByteArray> pdf_bytes_made;
    if (options.export_compact_pdf) {
        pdf_bytes_made = std::async(std::launch::async,
                                    [&summary] { return compact_results_pdf_bytes(summary); });
    }

    _p(QStringLiteral("Schreibe Excel…"), options.progress);
    const bool class_sheets =
        options.also_class_sheets &&
        core::normalize_group_basis(options.group_basis) == QLatin1String("Klassenstufe");
    write_evaluation_workbook(xlsx, summary, result.discipline_info_df, class_sheets);
    result.out_xlsx = xlsx;

    if (options.export_wide_csv) {
        write_extra(result, QStringLiteral("zusätzliche CSV"), csv, [&] {
            save_file_atomically(csv, csv_bytes_made.get());
            result.out_csv = csv;
        });
    }
    if (options.export_compact_pdf) {
        _p(QStringLiteral("Schreibe kompakte Ergebnis-PDF…"), options.progress);
        write_extra(result, QStringLiteral("kompakte Ergebnis-PDF"), pdf, [&] {
            ensure_parent_folder(pdf);
            save_file_atomically(pdf, pdf_bytes_made.get());
            result.out_compact_pdf = pdf;
        });
    }
    return result;
}

} // namespace fxl::services
