/*
 * Builds a workbook package from tables and hands it out as bytes or writes it to a file. The
 * sheets are checked first, then shared texts are numbered if wanted, and every part is described
 * as one or more jobs that make its XML. The jobs are run, on several threads for larger
 * workbooks, and their deflated pieces are put together part by part. Jobs point into objects
 * owned by build_package, so they have to be finished before it returns.
 */
#include "fxl_modern/services/xlsx_writer.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/parallel_jobs.h"
#include "fxl_modern/core/xlsx_cells.h"
#include "fxl_modern/services/deflate_piece.h"
#include "fxl_modern/services/save_file.h"
#include "fxl_modern/services/xlsx_package_parts.h"
#include "fxl_modern/services/xlsx_sheet_xml.h"
#include "fxl_modern/services/zip_package.h"

#include <QBuffer>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace fxl::services {

namespace {

constexpr size_t kMaxInlineSheets = 4000;
// Parts besides the sheets: content types, two relationship parts, workbook, shared texts,
// theme, styles, two property parts.
constexpr size_t kOtherParts = 9;
// Pieces of about 128 KB of XML: large enough that deflating them costs far more than handing
// them to a thread and that each deflates nearly as well as the whole, small enough that every
// core is kept busy and that each thread's buffers stay small.
constexpr int kPieceCells = 4 * 1024;
// Matches kPieceCells at 32 bytes of XML per cell: 4096 * 32 is 128 KB.
constexpr size_t kPieceBytes = 128 * 1024;

QString number(qulonglong n) {
    return QLocale(QLocale::German).toString(n);
}

// `what` is set into the middle of a sentence, so it starts in lower case and has no full stop.
[[noreturn]] void fail(const QString& what) {
    throw core::WorkbookError(
        QStringLiteral("Die Excel-Datei konnte nicht geschrieben werden: %1.").arg(what));
}

// A name spreadsheet programs open: 1 to 31 units, none of [ ] : * ? / \ or a control
// character, no apostrophe at either end.
bool is_valid_sheet_name(const QString& name) {
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\''))) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](QChar ch) {
        return QStringView(u"[]:*?/\\").contains(ch) || ch.unicode() < 0x20 ||
               ch.unicode() >= 0xFFFE;
    });
}

// Runs before any XML is made and throws at the first sheet that does not fit, so the later steps
// can rely on valid names and on sizes within the limits.
void check_sheets(const std::vector<XlsxSheet>& sheets) {
    if (sheets.size() + kOtherParts > ZipPackage::kMaxFiles) {
        fail(QStringLiteral("die Arbeitsmappe hätte %1 Tabellenblätter, eine Excel-Datei fasst "
                            "aber höchstens %2")
                 .arg(number(sheets.size()), number(ZipPackage::kMaxFiles - kOtherParts)));
    }
    QSet<QString> folded;
    for (const XlsxSheet& sheet : sheets) {
        // Names are compared without regard to case: "Daten" and "DATEN" count as the same name.
        if (!is_valid_sheet_name(sheet.name) || folded.contains(sheet.name.toCaseFolded())) {
            fail(QStringLiteral("das Tabellenblatt „%1“ ließ sich nicht anlegen").arg(sheet.name));
        }
        folded.insert(sheet.name.toCaseFolded());
        // The header takes a row of its own, so a table may show at most kMaxSheetRows - 1 data
        // rows.
        const qsizetype rows = 1 + (sheet.rows ? static_cast<qsizetype>(sheet.rows->size())
                                               : sheet.table->row_count());
        if (rows > core::kMaxSheetRows) {
            fail(QStringLiteral("das Tabellenblatt „%1“ hätte %2 Zeilen, ein Tabellenblatt fasst "
                                "aber höchstens %3")
                     .arg(sheet.name, number(static_cast<qulonglong>(rows)),
                          number(core::kMaxSheetRows)));
        }
        if (sheet.table->column_count() > core::kMaxSheetColumns) {
            fail(QStringLiteral("das Tabellenblatt „%1“ hätte %2 Spalten, ein Tabellenblatt fasst "
                                "aber höchstens %3")
                     .arg(sheet.name, number(static_cast<qulonglong>(sheet.table->column_count())),
                          number(core::kMaxSheetColumns)));
        }
    }
}

// One piece of one part's XML, made and deflated by whichever thread takes it.
struct Job {
    // `part` and `piece` say where the result goes, so the order in which jobs finish does not
    // matter.
    size_t part = 0;
    size_t piece = 0;
    bool last = false; // the part's last piece
    std::function<void(std::string&)> xml;
};

// Makes and deflates every piece, on all cores when `parallel`.
std::vector<std::vector<DeflatedPiece>>
run(const std::vector<Job>& jobs, const std::vector<size_t>& pieces_of_part, bool parallel) {
    // All places are laid out before the jobs start; each job then fills its own, and no vector
    // grows while threads write to it.
    std::vector<std::vector<DeflatedPiece>> out(pieces_of_part.size());
    for (size_t p = 0; p < out.size(); ++p) {
        out[p].resize(pieces_of_part[p]);
    }
    struct Worker {
        PieceDeflater deflater;
        std::string xml;
    };
    std::vector<std::unique_ptr<Worker>> workers(
        static_cast<size_t>(parallel ? core::job_workers(jobs.size()) : 1));
    const auto make = [&](size_t j, int w) {
        auto& worker = workers[static_cast<size_t>(w)];
        // Made on first use, so a worker number that gets no job costs nothing. Afterwards the
        // deflater and the string's memory are reused from job to job.
        if (!worker) {
            worker = std::make_unique<Worker>();
        }
        const Job& job = jobs[j];
        worker->xml.clear();
        job.xml(worker->xml);
        out[job.part][job.piece] = worker->deflater.deflate(worker->xml, job.last);
    };
    if (parallel) {
        core::run_jobs(jobs.size(), make);
    } else {
        for (size_t j = 0; j < jobs.size(); ++j) {
            make(j, 0);
        }
    }
    return out;
}

// The order of the add_fixed calls and loops is the order of the parts in the package. The flag
// shared_part must be the same for the content types, the relationships and the part itself, or
// the package would name a part it lacks.
ZipPackage build_package(const std::vector<XlsxSheet>& sheets, const XlsxOptions& options) {
    check_sheets(sheets);
    const XlsxStrings strings = options.strings.value_or(xlsx_strings_for(sheets.size()));

    // The shared texts are numbered in the order the sheets show them, so this runs first and
    // in sheet order; the sheets then only look their cells' numbers up.
    xlsx::SharedStrings shared;
    // Keyed by the table's address, so sheets showing the same table share one index and its cells
    // are looked up once. Map elements keep their place, which lets SheetXml hold pointers to
    // them.
    std::map<const core::DataTable*, xlsx::TableStringIndexes> indexes;
    if (strings == XlsxStrings::Shared) {
        for (const XlsxSheet& sheet : sheets) {
            indexes[sheet.table].index_sheet(sheet, shared);
        }
    }
    // Zero uses means that texts stand in the cells or that there are none, and the part is then
    // left out.
    const bool shared_part = shared.uses() > 0;

    QStringList names;
    for (const XlsxSheet& sheet : sheets) {
        names << sheet.name;
    }
    const QDateTime created =
        options.created.isValid() ? options.created : QDateTime::currentDateTimeUtc();
    const int sheet_count = static_cast<int>(sheets.size());

    std::vector<std::string> part_names;
    std::vector<size_t> pieces_of_part;
    std::vector<Job> jobs;
    // the other parts are small: made here, deflated as one piece each
    const auto add_fixed = [&](const char* name, std::string xml) {
        // Held by a shared pointer because a std::function must be copyable; copying the job then
        // does not copy the text.
        const auto text = std::make_shared<const std::string>(std::move(xml));
        jobs.push_back(
            Job{part_names.size(), 0, true, [text](std::string& out) { out.append(*text); }});
        part_names.emplace_back(name);
        pieces_of_part.push_back(1);
    };
    add_fixed("[Content_Types].xml", xlsx::content_types_xml(sheet_count, shared_part));
    add_fixed("_rels/.rels", xlsx::package_relationships_xml());
    add_fixed("xl/_rels/workbook.xml.rels",
              xlsx::workbook_relationships_xml(sheet_count, shared_part));

    std::vector<std::unique_ptr<xlsx::SheetXml>> sheet_xml;
    for (size_t s = 0; s < sheets.size(); ++s) {
        const auto found = indexes.find(sheets[s].table);
        // Null when texts stand in the cells, since `indexes` is then empty. The first sheet is
        // the selected one.
        sheet_xml.push_back(std::make_unique<xlsx::SheetXml>(
            sheets[s], s == 0, found == indexes.end() ? nullptr : &found->second));
        // Stays valid as sheet_xml grows: the vector moves the unique_ptrs, not the objects they
        // own.
        const xlsx::SheetXml* xml = sheet_xml.back().get();
        const auto runs = xml->pieces(kPieceCells);
        for (size_t k = 0; k < runs.size(); ++k) {
            // The part's number is read before its name is added below, so all its pieces get the
            // index that the name will have. The range is captured by value because `runs` ends
            // with this loop step.
            jobs.push_back(Job{part_names.size(), k, k + 1 == runs.size(),
                               [xml, run = runs[k]](std::string& out) {
                                   xml->append_xml(out, run.first, run.second);
                               }});
        }
        part_names.push_back("xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
        pieces_of_part.push_back(runs.size());
    }
    add_fixed("xl/workbook.xml", xlsx::workbook_xml(names));
    if (shared_part) {
        const auto runs = shared.pieces(kPieceBytes);
        for (size_t k = 0; k < runs.size(); ++k) {
            jobs.push_back(Job{part_names.size(), k, k + 1 == runs.size(),
                               [&shared, run = runs[k]](std::string& out) {
                                   shared.append_xml(out, run.first, run.second);
                               }});
        }
        part_names.emplace_back("xl/sharedStrings.xml");
        pieces_of_part.push_back(runs.size());
    }
    add_fixed("xl/theme/theme1.xml", std::string(xlsx::theme_xml()));
    add_fixed("xl/styles.xml", xlsx::styles_xml());
    add_fixed("docProps/core.xml", xlsx::core_properties_xml(created));
    add_fixed("docProps/app.xml", xlsx::app_properties_xml(names));

    // a small workbook is quicker made here than threads are started for it
    size_t cells = 0;
    for (const XlsxSheet& sheet : sheets) {
        const size_t rows =
            sheet.rows ? sheet.rows->size() : static_cast<size_t>(sheet.table->row_count());
        cells += (rows + 1) * static_cast<size_t>(sheet.table->column_count());
    }
    // Threads are used above 16384 cells, headers and empty cells included. Four columns with 4095
    // rows make exactly 16384 and stay on this thread; one row more makes 16388.
    auto deflated = run(jobs, pieces_of_part, cells > 4 * static_cast<size_t>(kPieceCells));
    ZipPackage package;
    for (size_t p = 0; p < part_names.size(); ++p) {
        package.add(std::move(part_names[p]), std::move(deflated[p]));
    }
    return package;
}

} // namespace

// The limit itself still counts as inline: 4000 sheets keep their texts in the cells, 4001 share
// them. An explicit choice in the options goes before this one.
XlsxStrings xlsx_strings_for(size_t sheet_count) {
    return sheet_count <= kMaxInlineSheets ? XlsxStrings::Inline : XlsxStrings::Shared;
}

QByteArray xlsx_bytes(const std::vector<XlsxSheet>& sheets, const XlsxOptions& options) {
    const ZipPackage package = build_package(sheets, options);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(package.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    package.write(buffer);
    return bytes;
}

// The package is complete in memory before the file is touched, so a sheet that is refused leaves
// whatever is at `path` as it was.
void write_xlsx(const QString& path, const std::vector<XlsxSheet>& sheets,
                const XlsxOptions& options) {
    const ZipPackage package = build_package(sheets, options);
    write_file_atomically(path, [&package](QIODevice& device) { package.write(device); });
}

} // namespace fxl::services
