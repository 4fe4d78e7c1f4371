/*
 * Turns student lists into printable sheets of QR cards, with a CSV of the payloads and, on
 * request, one PDF per class. The students are loaded, each gets a payload as an extra table
 * column, and the output paths are settled before any drawing. Codes are then encoded once in
 * parallel and shared by all documents, which are also rendered in parallel but saved one after
 * another. Table row numbers tie it all together: they index the students, the codes and the row
 * lists of the documents.
 */
#include "fxl_modern/services/qr_sheet_export.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/qr_payload.h"
#include "fxl_modern/core/safe_file_name.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/output_file.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "fxl_modern/services/qr_code_image.h"
#include "fxl_modern/services/save_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <numeric>
#include <thread>

namespace fxl::services {

namespace {

const QString kPayloadColumn = QStringLiteral("QR_Payload");

// A negative column reads as empty text, so a column_index result can be passed on without a test.
QString field_text(const core::DataTable& table, int row, int col) {
    return col < 0 ? QString() : table.cell_text(row, col);
}

// The folder and stem of the main PDF, from which the CSV and class PDF names derive.
struct PdfName {
    QString folder;
    QString stem;   // file name without its last extension
    QString suffix; // last extension with its dot, or empty
};

PdfName split_pdf_name(const QString& pdf) {
    const QFileInfo info(pdf);
    const QString name = info.fileName();
    // Only a dot after the first character starts a suffix: "liste.v2.pdf" splits into "liste.v2"
    // and ".pdf", while ".pdf" is all stem.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    PdfName out;
    out.folder = info.path();
    out.stem = dot > 0 ? name.left(dot) : name;
    out.suffix = dot > 0 ? name.mid(dot) : QString();
    return out;
}

QString in_folder(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

QString payload_csv_message(const QString& path, const QString& cause, bool denied) {
    const QString advice =
        denied
            ? QStringLiteral("Bitte die Payload-CSV schließen oder unter 'Speichern unter...' "
                             "einen beschreibbaren Ausgabeordner auswählen.")
            : QStringLiteral(
                  "Bitte unter 'Speichern unter...' einen beschreibbaren Ausgabeordner auswählen.");
    // All three texts are inserted in one arg call, so a "%2" within a path or a cause stays as it
    // is.
    return QStringLiteral("Payload-CSV kann nicht geschrieben werden:\n%1\n\nUrsache: %2\n\n%3")
        .arg(QDir::toNativeSeparators(path), cause, advice);
}

// Writes the payload CSV beside the PDF; when the regular name is refused for lack of
// permission (a spreadsheet program holds it open), once more under a time-stamped name.
QString write_payload_csv(const core::DataTable& students, const QString& pdf) {
    const PdfName name = split_pdf_name(pdf);
    const QString path = qr_payload_csv_path(pdf);
    try {
        write_csv(students, path);
        return path;
    } catch (const core::PermissionError& denial) {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // "karten.pdf" gives a name like "karten_20260612_104512.payload.csv". The path returned
        // is the one actually written, so callers must not derive it again.
        const QString fallback = in_folder(name.folder, name.stem + QLatin1Char('_') + stamp +
                                                            QStringLiteral(".payload.csv"));
        try {
            write_csv(students, fallback);
            return fallback;
        } catch (const std::exception&) {
            // When the second attempt fails too, the message still names the regular path and its
            // refusal, since that is the file the user can close.
            throw core::FileError(payload_csv_message(path, denial.message(), true));
        }
    } catch (const core::FxlError& failure) {
        throw core::FileError(payload_csv_message(path, failure.message(), false));
    } catch (const std::exception& failure) {
        throw core::FileError(
            payload_csv_message(path, QString::fromLocal8Bit(failure.what()), false));
    }
}

// Runs task(0) … task(count - 1) on up to `threads` threads; the first failure (in task
// order) is rethrown once all have ended.
template <typename Task>
void run_spread(size_t count, size_t threads, const Task& task) {
    // Never more threads than tasks: 8 threads for 3 tasks become 3. A count of 0 still gives 1,
    // which keeps threads - 1 from wrapping around, and the loop then ends at once.
    threads = std::max<size_t>(1, std::min(threads, count));
    std::vector<std::exception_ptr> failures(count);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter hands out each index once, so a slot in `failures` has a single
        // writer and needs no lock. A failed task does not stop the remaining ones.
        for (size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is carried
                // over to the calling thread.
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    // The calling thread works too, which is why one thread fewer is started.
    work();
    for (auto& t : pool) {
        t.join();
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

size_t worker_count() {
    // hardware_concurrency may return 0 when the number is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

// Only 12 selects the layout of 3 × 4 cards; no value or any other number gives the default one.
// The margin is in millimetres, while label offset, label space, top padding and font size are in
// points.
QrLayout qr_layout_for(std::optional<int> qr_per_page) {
    if (qr_per_page == 12) {
        return QrLayout{.columns = 3,
                        .rows = 4,
                        .margin_mm = 12,
                        .label_offset = 10,
                        .label_space = 18,
                        .top_padding = 8,
                        .qr_scale = 0.7,
                        .font_size = 8};
    }
    return QrLayout{};
}

// Slots count from 0, left to right and then down. With 12 cards on A4, slot 4 is column 1, row 1:
// the cell is about 175.7 × 193.5 points with its lower-left corner near (209.8, 420.9), and the
// code is 123.0 points wide (0.7 of the cell width) at about (236.1, 461.2).
QrSlotGeometry qr_slot_geometry(const QrLayout& layout, int slot, double page_width,
                                double page_height) {
    const double m = mm(layout.margin_mm);
    QrSlotGeometry g;
    g.cell_width = (page_width - 2 * m) / layout.columns;
    g.cell_height = (page_height - 2 * m) / layout.rows;
    const int c = slot % layout.columns;
    const int r = slot / layout.columns;
    g.cell_x = m + c * g.cell_width;
    // Rows are counted from the top but y grows upwards, so the lower edge of row r lies r + 1
    // cell heights below the top margin.
    g.cell_y = page_height - m - (r + 1) * g.cell_height;
    const double top = g.cell_y + g.cell_height - layout.top_padding;
    const double bottom = g.cell_y + layout.label_space;
    // The code is limited by the cell's width and by the height left above the label. The 12
    // points stand in for that height when label space and padding use up nearly all of the cell.
    g.code_side = std::min(g.cell_width * layout.qr_scale, std::max(12.0, top - bottom));
    g.code_x = g.cell_x + (g.cell_width - g.code_side) / 2;
    // Centres the code in the free height; the lower limit of 0 keeps a code taller than that
    // height from sliding down into the label.
    g.code_y = bottom + std::max(0.0, (top - bottom - g.code_side) / 2);
    g.label_x = g.cell_x + g.cell_width / 2;
    g.label_y = g.cell_y + layout.label_offset;
    return g;
}

QString qr_card_label(const QString& vorname, const QString& nachname, const QString& klasse) {
    // The dash exists in Windows-1252 and prints as it is; a letter outside that code page prints
    // as "?".
    return vorname + QLatin1Char(' ') + nachname + QStringLiteral(" – ") + klasse;
}

// Repeats the cell arithmetic of qr_slot_geometry, so both must change together or the lines no
// longer run between the cards. Only inner borders are drawn: 3 × 4 cards give two vertical and
// three horizontal lines.
void _draw_cut_guides(PdfCanvas& canvas, const QrLayout& layout) {
    const double w = canvas.page_width();
    const double h = canvas.page_height();
    const double m = mm(layout.margin_mm);
    const double cw = (w - 2 * m) / layout.columns;
    const double ch = (h - 2 * m) / layout.rows;
    canvas.set_stroke_gray(0);
    canvas.set_line_width(0.3);
    for (int i = 1; i < layout.columns; ++i) {
        canvas.line(m + i * cw, m, m + i * cw, h - m);
    }
    for (int j = 1; j < layout.rows; ++j) {
        canvas.line(m, m + j * ch, w - m, m + j * ch);
    }
}

void _draw_entry(PdfCanvas& canvas, const QrLayout& layout, int slot, const QString& label,
                 const QrCodeImage& code) {
    const QrSlotGeometry g =
        qr_slot_geometry(layout, slot, canvas.page_width(), canvas.page_height());
    canvas.image_bits(code.bits, code.side, code.side, g.code_x, g.code_y, g.code_side,
                      g.code_side);
    // Meant for the label; the code image brings its own black and does not depend on the fill
    // colour.
    canvas.set_fill_gray(0);
    canvas.text(g.label_x, g.label_y, label, PdfCanvas::Font::Helvetica, layout.font_size,
                PdfCanvas::Align::Center);
}

// The result holds one code per table row, in row order. It is sized before the threads start and
// each writes only its own elements, so no lock is needed.
std::vector<QrCodeImage> _build_qr_images(const core::DataTable& students) {
    const int payload = students.column_index(kPayloadColumn);
    std::vector<QrCodeImage> codes(static_cast<size_t>(students.row_count()));
    // Encoding is most of the work of a code and independent per student.
    constexpr size_t kBatch = 64;
    // Rounds up to whole batches: 130 students make 3, covering rows 0–63, 64–127 and 128–129.
    run_spread((codes.size() + kBatch - 1) / kBatch, worker_count(), [&](size_t batch) {
        const size_t end = std::min(codes.size(), (batch + 1) * kBatch);
        for (size_t i = batch * kBatch; i < end; ++i) {
            codes[i] = _build_qr_reader(field_text(students, static_cast<int>(i), payload));
        }
    });
    return codes;
}

// `rows` holds table row numbers in printing order. Each call has its own canvas and only reads
// the shared table and codes, which lets several run at once.
QByteArray _render_pdf(const core::DataTable& students, const std::vector<int>& rows,
                       const std::vector<QrCodeImage>& codes, const QrLayout& layout,
                       bool cut_guides) {
    const int vorname = students.column_index(core::col::kVorname);
    const int nachname = students.column_index(core::col::kNachname);
    const int klasse = students.column_index(core::col::kKlasse);
    // Keeps the remainder below from dividing by zero should a layout have no cells.
    const int per_page = std::max(1, layout.per_page());

    PdfCanvas canvas;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Slot 0 comes round once per page: with 12 cards a page, 30 rows start pages at i = 0, 12
        // and 24.
        const int slot = static_cast<int>(i % per_page);
        if (slot == 0) {
            canvas.new_page(PdfCanvas::PageSize::A4);
            if (cut_guides) {
                _draw_cut_guides(canvas, layout);
            }
        }
        const int row = rows[i];
        _draw_entry(canvas, layout, slot,
                    qr_card_label(field_text(students, row, vorname),
                                  field_text(students, row, nachname),
                                  field_text(students, row, klasse)),
                    codes[static_cast<size_t>(row)]);
    }
    return canvas.to_bytes();
}

// Path i belongs to classes[i], an order run_qr_export relies on. For "karten.pdf", a class "5a"
// whose text needs no change gives "karten_5a.pdf".
QStringList qr_class_pdf_paths(const QString& main_pdf, const QStringList& classes) {
    const PdfName name = split_pdf_name(main_pdf);
    core::UniqueFileNames names;
    QStringList paths;
    paths.reserve(classes.size());
    for (const QString& klasse : classes) {
        const QString stem =
            names.take(name.stem + QLatin1Char('_') + core::safe_file_name_part(klasse));
        paths << in_folder(name.folder, stem + name.suffix);
    }
    return paths;
}

QrExportResult run_qr_export(const QrExportOptions& options) {
    StudentIntake intake = load_students(options.files, options.mapping);
    core::DataTable& students = intake.students;
    if (students.row_count() == 0) {
        // Where every row was left out, the reasons tell the teacher what to mend.
        QString message = QStringLiteral("Keine gültigen Schülerdaten gefunden.");
        if (!intake.skipped.isEmpty()) {
            message += QStringLiteral("\n\n") + intake.skipped.join(u'\n');
        }
        throw core::DataError(message);
    }

    const int vorname = students.column_index(core::col::kVorname);
    const int nachname = students.column_index(core::col::kNachname);
    const int klasse = students.column_index(core::col::kKlasse);
    const int geschlecht = students.column_index(core::col::kGeschlecht);
    const int geburtstag = students.column_index(core::col::kGeburtstag);
    const auto cell_or_empty = [&students](int row, int col) -> core::Cell {
        return col < 0 ? core::Cell(QString()) : students.at(row, col);
    };
    std::vector<core::Cell> payloads;
    payloads.reserve(static_cast<size_t>(students.row_count()));
    for (int row = 0; row < students.row_count(); ++row) {
        payloads.emplace_back(
            core::make_qr_payload(cell_or_empty(row, vorname), cell_or_empty(row, nachname),
                                  cell_or_empty(row, klasse), cell_or_empty(row, geschlecht),
                                  cell_or_empty(row, geburtstag), options.payload_separator));
    }
    // Both the codes and the payload CSV take the payloads from this column, so it has to be added
    // before either is made.
    students.add_column(kPayloadColumn, std::move(payloads));

    QStringList fallback_dirs;
    for (const QString& file : options.files) {
        if (!file.trimmed().isEmpty()) {
            fallback_dirs << QFileInfo(file).absolutePath();
        }
    }
    // Plain character order of the class text: "10a" before "5a".
    std::map<QString, std::vector<int>> by_class;
    QStringList classes;
    if (options.split_by_class) {
        for (int row = 0; row < students.row_count(); ++row) {
            // Rows keep their table order within a class, and students without a class are grouped
            // under the empty text. Every group has at least one row, so no class PDF is without a
            // page.
            by_class[field_text(students, row, klasse)].push_back(row);
        }
        for (const auto& entry : by_class) {
            classes << entry.first;
        }
    }

    QrExportResult result;
    result.card_count = students.row_count();
    result.skipped = intake.skipped;
    result.notices = intake.notices;
    // In a fallback folder no earlier sheet, payload CSV or class PDF is replaced.
    const PreparedOutput prepared = prepare_output(
        options.out_pdf, QStringLiteral("fxl_qr_codes.pdf"), fallback_dirs,
        [&classes](const QString& pdf) {
            return QStringList{qr_payload_csv_path(pdf)} + qr_class_pdf_paths(pdf, classes);
        });
    result.out_pdf = prepared.path;
    if (!prepared.notice.isEmpty()) {
        result.notices.push_back(prepared.notice);
    }
    // Derived from the prepared path, which may differ in folder and name from the requested one.
    const QStringList class_paths = qr_class_pdf_paths(result.out_pdf, classes);
    // Checked before drawing begins, so a clash with an input file stops the export before any
    // sheet or CSV is written.
    refuse_overwriting_inputs(QStringList{result.out_pdf, qr_payload_csv_path(result.out_pdf)} +
                                  class_paths,
                              options.files);

    _p(QStringLiteral("Erzeuge QR-PDF…"), options.progress);
    const QrLayout layout = qr_layout_for(options.qr_per_page);
    const std::vector<QrCodeImage> codes = _build_qr_images(students);
    // The main PDF and the class PDFs are independent documents, each drawn on a thread of its
    // own; they are written in their order afterwards, so a failure leaves the same files
    // behind as one after the other would.
    std::vector<std::vector<int>> documents;
    documents.reserve(by_class.size() + 1);
    std::vector<int> all_rows(static_cast<size_t>(students.row_count()));
    std::iota(all_rows.begin(), all_rows.end(), 0);
    // Document 0 is the complete list, and document i + 1 belongs to class i. The row lists are
    // moved out of by_class, which must not be used for them afterwards.
    documents.push_back(std::move(all_rows));
    for (auto& entry : by_class) {
        documents.push_back(std::move(entry.second));
    }
    std::vector<QByteArray> pdfs(documents.size());
    std::vector<std::exception_ptr> failures(documents.size());
    run_spread(documents.size(), worker_count(), [&](size_t d) {
        // Caught here and not left to run_spread, which would rethrow before anything was saved.
        // If document 2 fails, the CSV and documents 0 and 1 are still written, and then its error
        // is raised.
        try {
            pdfs[d] = _render_pdf(students, documents[d], codes, layout, options.cut_guides);
        } catch (...) {
            failures[d] = std::current_exception(); // raised when its turn to be written comes
        }
    });
    auto save = [&](size_t d, const QString& path) {
        if (failures[d]) {
            std::rethrow_exception(failures[d]);
        }
        save_file_atomically(path, pdfs[d]);
        // Releases each document's memory as soon as it is on disk.
        pdfs[d] = QByteArray();
    };
    // The payload list is written with the sheets, after the drawing: a task cancelled while
    // the sheets are drawn leaves no file behind.
    result.out_csv = write_payload_csv(students, result.out_pdf);
    save(0, result.out_pdf);
    if (options.split_by_class) {
        // A cancelled task can still stop here; the CSV and the main PDF then exist already, but
        // no class PDF.
        _p(QStringLiteral("Erzeuge Klassen-PDFs…"), options.progress);
        for (qsizetype i = 0; i < class_paths.size(); ++i) {
            save(static_cast<size_t>(i) + 1, class_paths[i]);
            result.created_class_pdfs << class_paths[i];
        }
    }
    return result;
}

QStringList qr_export_counts(const QrExportResult& result) {
    return QStringList{QStringLiteral("QR-Karten: %1").arg(result.card_count)} + result.skipped;
}

// "karten.pdf" gives "karten.payload.csv". This is the regular name only; after an export, out_csv
// in the result tells where the list really went.
QString qr_payload_csv_path(const QString& main_pdf) {
    const PdfName name = split_pdf_name(main_pdf);
    return in_folder(name.folder, name.stem + QStringLiteral(".payload.csv"));
}

} // namespace fxl::services
