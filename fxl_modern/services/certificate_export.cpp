/*
 * Prints rows of a summary table onto certificate forms, as one PDF for each kind of certificate.
 * Planning puts the rows in order and sorts them by kind; the export then settles the target
 * paths, draws each document on its own thread, and passes on progress and saves files from the
 * calling thread. Field positions come from a profile in millimetres and turn into points when
 * drawn, with the offsets of the options added. Whole documents and single pages share the same
 * drawing functions, so a page drawn alone has the same content as in its document.
 */
#include "fxl_modern/services/certificate_export.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"
#include "fxl_modern/services/cancellation.h"
#include "fxl_modern/services/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fxl::services {

using core::Cell;
using core::DataTable;
using Font = PdfCanvas::Font;
using Align = PdfCanvas::Align;

namespace {

constexpr double kFloorSize = 7.0;
// Widths in millimetres to which the field texts are fitted. form_fields hands out the same
// values, so that its fields agree with what is drawn.
constexpr double kMarkWidthMm = 10.0;
constexpr double kPointsWidthMm = 34.0;
constexpr double kNameWidthMm = 86.0;
constexpr double kOrganizerWidthMm = 86.0;

const QString kDefaultFileName = QStringLiteral("fxl_urkunden_druck.pdf");
// Taken off the end of a file name before the name of a single kind is added.
const QString kAllSuffix = QStringLiteral("_alle_urkunden");

// Turns the page so that content (x, y) lands on the portrait page at (y, height - x).
void enter_turned_content(PdfCanvas& canvas) {
    // Needs a page already begun, since the height is read from it. The caller ends the turn with
    // restore_state.
    canvas.save_state();
    canvas.concat(0, -1, 1, 0, 0, canvas.page_height());
}

// The offsets are added before any turning, so they follow the content: on a turned page a larger
// x offset moves the print down the portrait page, a larger y offset to the right.
QPointF offset_point_pt(const QPointF& position_mm, const CertificateOptions& options) {
    return {mm(position_mm.x() + options.offset_x_mm), mm(position_mm.y() + options.offset_y_mm)};
}

// The cell's text; a whole number as plain digits even in a column of real numbers (a name
// typed as 123 in a spreadsheet), a missing column the empty text.
QString text_at(const DataTable& table, int row, int col) {
    return col < 0 ? QString() : core::cell_to_text(table.at(row, col), true);
}

// One kind drawn on its thread: the progress texts so far, and the document once done.
struct RenderedKind {
    // All fields are guarded by the export's mutex until `done` is set. After that the drawing
    // thread no longer touches them, and the calling thread reads them without the lock.
    std::vector<QString> texts;
    bool done = false;
    QByteArray pdf;
    std::exception_ptr failure;
};

// Waits for the threads when the export ends, also when it ends with a failure.
struct JoinAll {
    std::vector<std::thread>& threads;
    // Destroying a thread that was not joined would end the program, so this has to run on every
    // way out of the export.
    ~JoinAll() {
        for (auto& t : threads) {
            t.join();
        }
    }
};

} // namespace

const FieldProfile& field_profile(core::CertificateKind kind) {
    // By kind, in kind order.
    static const std::array<FieldProfile, core::kCertificateKinds.size()> profiles = [] {
        const FieldProfile a5{
            .pagesize = PdfCanvas::PageSize::A5,
            .paper_label = QStringLiteral("A5 hochkant"),
            .competition_mark = {70, 134},
            .points = {78, 102},
            .name = {79, 83},
            .organizer = QPointF(86.38, 26),
            .mark_font = 16,
            .points_font = 14,
            .name_font = 13,
            .organizer_font = 12,
            .rotate_content = false,
        };
        // The content lies across the page: x runs along the 297 mm side, so 232 fits although the
        // page is 210 mm wide. Without an organizer position, that field is neither drawn nor
        // listed.
        const FieldProfile a4{
            .pagesize = PdfCanvas::PageSize::A4,
            .paper_label = QStringLiteral("A4 hochkant, Inhalt gedreht"),
            .competition_mark = {212, 136},
            .points = {228, 101},
            .name = {232, 82},
            .organizer = std::nullopt,
            .mark_font = 14,
            .points_font = 14,
            .name_font = 15,
            .organizer_font = 12,
            .rotate_content = true,
        };
        // The order must follow the values of the enumeration, which serve as the index. The last
        // two kinds share the A5 form.
        return std::array<FieldProfile, core::kCertificateKinds.size()>{a4, a5, a5};
    }();
    return profiles[static_cast<size_t>(kind)];
}

QSizeF form_size_mm(const FieldProfile& profile) {
    return profile.pagesize == PdfCanvas::PageSize::A4 ? QSizeF(210, 297) : QSizeF(148, 210);
}

// Must stay in step with enter_turned_content. The A4 mark at (212, 136) lands at (136, 85), as
// 297 - 212 = 85.
QPointF form_page_point_mm(const FieldProfile& profile, const QPointF& content_mm) {
    if (!profile.rotate_content) {
        return content_mm;
    }
    // as enter_turned_content turns the page
    return {content_mm.y(), form_size_mm(profile).height() - content_mm.x()};
}

std::vector<FormField> form_fields(const FieldProfile& profile) {
    std::vector<FormField> fields{
        {QStringLiteral("Sportart"), profile.competition_mark, kMarkWidthMm, profile.mark_font},
        {QStringLiteral("Punkte"), profile.points, kPointsWidthMm, profile.points_font},
        {QStringLiteral("Name"), profile.name, kNameWidthMm, profile.name_font},
    };
    // The A5 profile thus gives four fields, the A4 profile three.
    if (profile.organizer) {
        fields.push_back({QStringLiteral("Veranstalter"), *profile.organizer, kOrganizerWidthMm,
                          profile.organizer_font});
    }
    return fields;
}

// A blank path becomes the default one, a folder is an error, and a relative path is made
// absolute.
QString _certificate_base_path(const QString& out_pdf) {
    QString base = out_pdf.trimmed();
    if (base.isEmpty()) {
        base = core::default_output_path(kDefaultFileName);
    }
    // Absolute, so that the paths reported back name the files wherever the caller looks.
    const QFileInfo info(base);
    // The file name is empty when the path ends in a slash, which also catches a folder that does
    // not exist yet.
    if (info.isDir() || info.fileName().isEmpty()) {
        throw core::FileError(
            QStringLiteral("„%1“ ist ein Ordner. Bitte einen Dateinamen für die Druck-PDF "
                           "angeben, zum Beispiel „%2“.")
                .arg(QDir::toNativeSeparators(base),
                     QDir::toNativeSeparators(QDir(base).filePath(kDefaultFileName))));
    }
    base = info.absoluteFilePath();
    // Only a missing suffix is filled in; another one, as in "druck.txt", stays.
    if (info.suffix().isEmpty()) {
        base += QStringLiteral(".pdf");
    }
    return base;
}

// A text that does not read as one kind stands for all of them.
std::vector<core::CertificateKind> _requested_kinds(const QString& certificate_kind) {
    if (const auto kind = core::read_certificate_kind(certificate_kind)) {
        return {*kind};
    }
    return {core::kCertificateKinds.begin(), core::kCertificateKinds.end()};
}

QString _kind_target_path(const QString& base_path, const QString& slug, bool several_kinds) {
    if (!several_kinds) {
        return base_path;
    }
    const QFileInfo base(base_path);
    // Cuts off only the last suffix: "fest.neu.pdf" keeps "fest.neu", then gets "_", the slug and
    // ".pdf". "fest_alle_urkunden.pdf" first loses its ending, so the slug follows "fest".
    QString stem = base.completeBaseName();
    if (stem.endsWith(kAllSuffix)) {
        stem.chop(kAllSuffix.size());
    }
    QString name = stem + QLatin1Char('_') + slug;
    if (!base.suffix().isEmpty()) {
        name += QLatin1Char('.') + base.suffix();
    }
    return QDir(base.path()).filePath(name);
}

double _fit_text(const PdfCanvas& canvas, const QString& text, Font font, double start_size,
                 double max_width) {
    return canvas.fit_text(text, font, start_size, max_width, kFloorSize, false).size;
}

void _draw_centered(PdfCanvas& canvas, const QString& text, const QPointF& position_mm,
                    double max_width_mm, double start_size, Font font,
                    const CertificateOptions& options) {
    const QString trimmed = text.trimmed();
    // Blank text leaves the field empty on the form; missing names and points without a value rely
    // on this.
    if (trimmed.isEmpty()) {
        return;
    }
    const QPointF at = offset_point_pt(position_mm, options);
    const double size = _fit_text(canvas, trimmed, font, start_size, mm(max_width_mm));
    canvas.text(at.x(), at.y(), trimmed, font, size, Align::Center);
}

// A number goes through points_text, whether it came as a number or as text; other text is printed
// trimmed. An empty result makes _draw_centered leave the field blank.
QString _format_points(const Cell& value) {
    std::optional<double> number;
    if (core::is_number(value)) {
        number = core::number_of(value);
    } else if (core::is_text(value)) {
        // Only the ordinary notation with a decimal point counts as a number here; "12,5" or
        // "87 P." are printed as they were written.
        number = core::parse_number(core::text_of(value));
        if (!number) {
            return core::text_of(value).trimmed();
        }
    }
    // Reached without a number when the cell holds neither number nor text. Infinite values and
    // NaN also print nothing.
    if (!number || !std::isfinite(*number)) {
        return {};
    }
    return core::points_text(*number);
}

void _draw_test_page(PdfCanvas& canvas, core::CertificateKind kind, const FieldProfile& profile,
                     const CertificateOptions& options) {
    canvas.new_page(profile.pagesize);
    // The two heading lines are drawn before any turning, so they stand upright at the top of the
    // portrait page.
    const double height = canvas.page_height();
    canvas.text(mm(12), height - mm(15),
                QStringLiteral("Kalibrier-Testseite: %1 (%2)")
                    .arg(core::certificate_kind_label(kind), profile.paper_label),
                Font::HelveticaBold, 12);
    canvas.text(mm(12), height - mm(22),
                QStringLiteral("Auf Normalpapier drucken, auf den Vordruck legen und die "
                               "X/Y-Korrektur anpassen."),
                Font::Helvetica, 9);

    if (profile.rotate_content) {
        enter_turned_content(canvas);
    }
    canvas.set_stroke(Rgb{0.75, 0.75, 0.75});
    canvas.set_line_width(0.4);
    // Each cross is labelled with the field it marks, in the words of the page.
    for (const FormField& field : form_fields(profile)) {
        // The crosses take the offsets and the heading does not, so a new test print shows the
        // effect of a changed correction.
        const QPointF p = offset_point_pt(field.position_mm, options);
        canvas.line(p.x() - mm(6), p.y(), p.x() + mm(6), p.y());
        canvas.line(p.x(), p.y() - mm(3), p.x(), p.y() + mm(3));
        canvas.set_fill(Rgb{0.2, 0.2, 0.2});
        canvas.text(p.x() + mm(3), p.y() + mm(2), field.label, Font::Helvetica, 7);
    }
    if (profile.rotate_content) {
        canvas.restore_state();
    }
    // The labels were drawn in grey, and on a page that is not turned no restore_state brings the
    // earlier colour back.
    canvas.set_fill(Rgb{0, 0, 0});
}

namespace {

// The columns a certificate page reads; a column the table lacks is -1.
struct CertificateColumns {
    int first_name = -1;
    int last_name = -1;
    int points = -1;

    explicit CertificateColumns(const DataTable& table)
        : first_name(table.column_index(core::col::kVorname))
        , last_name(table.column_index(core::col::kNachname))
        , points(table.column_index(core::col::kGesamtpunkte)) {
        // The total is preferred; the plain points column serves only when the table has no total.
        // With neither, the index stays negative and draw_certificate prints no value from the
        // table.
        if (points < 0) {
            points = table.column_index(core::col::kPunkte);
        }
    }
};

// One certificate: a page of the profile's size with the row's fields.
void draw_certificate(PdfCanvas& canvas, const CertificateOptions& options,
                      const FieldProfile& profile, const CertificateColumns& columns, int row) {
    // Stands in for the points cell when the table has no such column, so that the table is never
    // asked for column -1. The drawing threads share it and only read it.
    static const Cell missing;
    const DataTable& table = options.summary_df;
    canvas.new_page(profile.pagesize);
    if (profile.rotate_content) {
        enter_turned_content(canvas);
    }
    _draw_centered(canvas, QStringLiteral("X"), profile.competition_mark, kMarkWidthMm,
                   profile.mark_font, Font::HelveticaBold, options);
    _draw_centered(
        canvas, _format_points(columns.points < 0 ? missing : table.at(row, columns.points)),
        profile.points, kPointsWidthMm, profile.points_font, Font::HelveticaBold, options);
    // A missing part leaves just the blank between the two names, which _draw_centered trims away.
    const QString name = text_at(table, row, columns.first_name) + QLatin1Char(' ') +
                         text_at(table, row, columns.last_name);
    _draw_centered(canvas, name, profile.name, kNameWidthMm, profile.name_font, Font::HelveticaBold,
                   options);
    if (profile.organizer) {
        _draw_centered(canvas, options.organizer, *profile.organizer, kOrganizerWidthMm,
                       profile.organizer_font, Font::Helvetica, options);
    }
    if (profile.rotate_content) {
        canvas.restore_state();
    }
}

} // namespace

// Only reads the options and the document and draws on a canvas of its own, which lets the export
// run it for several kinds at the same time.
QByteArray render_certificate_document(const CertificateOptions& options,
                                       const CertificateDocument& document,
                                       const ProgressFn& report) {
    const FieldProfile& profile = field_profile(document.kind);
    const QString label = core::certificate_kind_label(document.kind);
    PdfCanvas canvas(PdfCanvas::PageStreams::Plain);
    if (document.test_page) {
        _draw_test_page(canvas, document.kind, profile, options);
    }
    const CertificateColumns columns(options.summary_df);
    const int n = static_cast<int>(document.rows.size());
    for (int i = 1; i <= n; ++i) {
        // Of 60 rows, texts come at 1, 25 and 50.
        if (i == 1 || i % 25 == 0) {
            _p(QStringLiteral("%1 %2/%3…").arg(label).arg(i).arg(n), report);
        }
        draw_certificate(canvas, options, profile, columns,
                         document.rows[static_cast<size_t>(i - 1)]);
    }
    return canvas.to_bytes();
}

QByteArray render_certificate_page(const CertificateOptions& options,
                                   const CertificateDocument& document, int page) {
    // Pages count from 0, and the test page, when there is one, is page 0.
    if (page < 0 || page >= document.page_count()) {
        throw std::out_of_range("certificate page out of range");
    }
    const FieldProfile& profile = field_profile(document.kind);
    PdfCanvas canvas(PdfCanvas::PageStreams::Plain);
    if (document.test_page && page == 0) {
        _draw_test_page(canvas, document.kind, profile, options);
    } else {
        // With a test page, page 1 shows the first row; without one, page 0 does.
        const int row = document.rows[static_cast<size_t>(page - (document.test_page ? 1 : 0))];
        draw_certificate(canvas, options, profile, CertificateColumns(options.summary_df), row);
    }
    return canvas.to_bytes();
}

std::vector<CertificateDocument> plan_certificate_documents(const CertificateOptions& options) {
    const DataTable& table = options.summary_df;
    if (table.empty()) {
        throw core::DataError(QStringLiteral("Keine Urkundendaten vorhanden."));
    }
    const int kind_col = table.column_index(core::col::kUrkunde);
    if (kind_col < 0) {
        throw core::DataError(QStringLiteral("Die Auswertung enthält keine Spalte 'Urkunde'."));
    }
    std::array<std::vector<int>, core::kCertificateKinds.size()> rows_of_kind;
    // Going through the rows in the chosen order gives each kind's list that same order. A row
    // whose cell does not read as a kind goes into no document.
    for (const int row : certificate_row_order(table, options.order)) {
        if (const auto kind = core::read_certificate_kind(table.at(row, kind_col))) {
            rows_of_kind[static_cast<size_t>(*kind)].push_back(row);
        }
    }
    std::vector<CertificateDocument> documents;
    for (const core::CertificateKind kind : _requested_kinds(options.certificate_kind)) {
        std::vector<int>& rows = rows_of_kind[static_cast<size_t>(kind)];
        // A kind without rows gets no document, not even for its test page.
        if (!rows.empty()) {
            documents.push_back({kind, std::move(rows), options.include_test_page});
        }
    }
    // Callers can thus count on at least one document, and each one has at least one row.
    if (documents.empty()) {
        throw core::DataError(
            QStringLiteral("Für die gewählte Auswahl wurden keine passenden Urkunden gefunden."));
    }
    return documents;
}

CertificateExportResult run_certificate_export(const CertificateOptions& options) {
    // Planning comes first, so an empty table or a selection without matches fails before a path
    // is checked or a folder made.
    const std::vector<CertificateDocument> documents = plan_certificate_documents(options);
    const QString base = _certificate_base_path(options.out_pdf);
    // Counts the kinds asked for, not those found: when all are asked for and only one has rows,
    // its file name still carries the slug.
    const bool several_kinds = _requested_kinds(options.certificate_kind).size() > 1;

    // The files to write, known before the first is written.
    QStringList targets;
    for (const CertificateDocument& document : documents) {
        targets << _kind_target_path(base, core::certificate_kind_slug(document.kind),
                                     several_kinds);
    }
    // Checked for all targets before anything is drawn or saved, so a clash with the source leaves
    // no file behind.
    if (!options.source_path.trimmed().isEmpty()) {
        refuse_overwriting_inputs(targets, {options.source_path.trimmed()});
    }
    // One folder is enough, as _kind_target_path keeps every target beside the base path.
    ensure_parent_folder(base);

    CertificateExportResult result;
    result.filtered_only = options.filtered_only;
    result.certificate_kind = options.certificate_kind;
    // The kinds are independent documents, each drawn on a thread of its own. This thread
    // passes on their progress texts and writes their files in kind order, so the texts come
    // in the same order and a failure leaves the same files behind as one kind after the other.
    std::vector<RenderedKind> rendered(documents.size());
    // One mutex and one condition serve all kinds, so a wake-up may concern another kind than the
    // one being waited for.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread> threads;
    threads.reserve(documents.size());
    // Declared after everything the threads use, so it is destroyed first and joins them while the
    // results, mutex and condition still exist.
    const JoinAll join{threads};
    // Fetched here because the token is kept per thread: a new thread would find none, and a
    // cancel would not reach it.
    CancelToken* const task_token = current_cancel_token();
    for (size_t j = 0; j < documents.size(); ++j) {
        // The index is captured by value since the loop goes on changing its own; the rest is
        // captured by reference and outlives the threads.
        threads.emplace_back([&, j] {
            const CancelScope cancel_with_caller(task_token);
            RenderedKind& out = rendered[j];
            const auto report = [&](const QString& text) {
                const std::lock_guard lock(mutex);
                out.texts.push_back(text);
                changed.notify_all();
            };
            QByteArray pdf;
            std::exception_ptr failure;
            // An exception that left the thread's function would end the program. It is kept
            // instead, whatever its type, TaskCancelled included, and thrown again on the calling
            // thread.
            try {
                pdf = render_certificate_document(options, documents[j], report);
            } catch (...) {
                failure = std::current_exception();
            }
            // Result, failure and `done` change under one lock, so whoever sees `done` also sees
            // the other two complete.
            const std::lock_guard lock(mutex);
            out.pdf = std::move(pdf);
            out.failure = failure;
            out.done = true;
            changed.notify_all();
        });
    }
    for (size_t j = 0; j < documents.size(); ++j) {
        RenderedKind& kind = rendered[j];
        size_t reported = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping too, so texts or an end that came while an
            // earlier kind was being handled are not missed.
            changed.wait(lock, [&] { return kind.done || kind.texts.size() > reported; });
            // Copies only the new texts, so that the progress function runs without the lock and
            // does not hold up the threads still drawing.
            const std::vector<QString> texts(
                kind.texts.begin() + static_cast<std::ptrdiff_t>(reported), kind.texts.end());
            reported = kind.texts.size();
            // Read under the same lock as the texts: when it is true, the copy above holds the
            // last of them and the loop may end.
            const bool done = kind.done;
            lock.unlock();
            for (const QString& text : texts) {
                _p(text, options.progress);
            }
            if (done) {
                break;
            }
        }
        // A failure surfaces only when its kind's turn comes. Files of earlier kinds are saved by
        // then, later kinds are not written, and the remaining threads are still waited for.
        if (kind.failure) {
            std::rethrow_exception(kind.failure);
        }
        const QString& target = targets[static_cast<qsizetype>(j)];
        save_file_atomically(target, kind.pdf);
        // Lets go of the bytes now, so that saved documents don't pile up in memory while later
        // kinds are awaited.
        kind.pdf = QByteArray();
        result.created_pdfs.append(target);
        // Counts certificates, not pages: a test page is not included.
        result.count += static_cast<int>(documents[j].rows.size());
    }
    // The list can't be empty here, because planning throws when there is no document.
    result.out_pdf = result.created_pdfs.first();
    return result;
}

} // namespace fxl::services
