#include "fxl_modern/core/xlsx_reader.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/parallel_jobs.h"
#include "fxl_modern/core/piece_inflate.h"
#include "fxl_modern/core/sheet_grid.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/core/xlsx_cells.h"
#include "fxl_modern/core/xlsx_sheet_scanner.h"
#include "fxl_modern/core/xlsx_text_escapes.h"
#include "fxl_modern/core/xml_cursor.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace fxl::core {

namespace {

// Larger parts are refused before inflating: a tiny archive can expand to gigabytes.
constexpr zip_uint64_t kMaxPartBytes = 512ULL * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void throw_damaged(const QString& path, const QString& detail) {
    throw FormatError(QStringLiteral("Die Datei „%1“ ist keine lesbare Excel-Arbeitsmappe (%2).")
                          .arg(native(path), detail));
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The archive, read into memory first so that the path never meets a C file function.
class Archive final {
public:
    explicit Archive(const QString& path)
        : path_(path) {
        QFile file(path);
        clear_system_error();
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileError(
                QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2.")
                    .arg(native(path), german_cause(last_system_error(), file.errorString())));
        }
        if (file.size() > kMaxFileBytes) {
            throw_damaged(path, QStringLiteral("die Datei ist zu groß"));
        }
        bytes_ = file.readAll();
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(
            bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
        if (source != nullptr) {
            zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (z == nullptr) {
                zip_source_free(source);
            }
            zip_.reset(z);
        }
        zip_error_fini(&error);
        if (!zip_) {
            throw_damaged(path, QStringLiteral("kein gültiges Archiv"));
        }
    }

    const QString& path() const { return path_; }

    // The part's bytes, or none when the archive lacks it.
    std::optional<QByteArray> part(const QString& name) const {
        QString n = name;
        while (n.startsWith(QLatin1Char('/'))) {
            n.remove(0, 1);
        }
        const QByteArray key = n.toUtf8();
        zip_int64_t index = zip_name_locate(zip_.get(), key.constData(), 0);
        if (index < 0) {
            index = zip_name_locate(zip_.get(), key.constData(), ZIP_FL_NOCASE);
        }
        if (index < 0) {
            return std::nullopt;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) {
            throw_damaged(path_, QStringLiteral("Teil %1 unlesbar").arg(n));
        }
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartBytes) {
            throw_damaged(path_, QStringLiteral("Teil %1 ist unplausibel groß").arg(n));
        }
        if (auto inflated = inflate_in_pieces(static_cast<zip_uint64_t>(index), st)) {
            return inflated;
        }
        zip_file_t* f = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
        if (f == nullptr) {
            throw_damaged(path_, QStringLiteral("Teil %1 unlesbar").arg(n));
        }
        QByteArray out;
        if (st.valid & ZIP_STAT_SIZE) {
            out.reserve(static_cast<qsizetype>(st.size));
        }
        char buffer[65536];
        bool failed = false;
        for (;;) {
            const zip_int64_t got = zip_fread(f, buffer, sizeof buffer);
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0) {
                break;
            }
            // the declared size may lie: the limit holds for what actually comes out
            if (static_cast<zip_uint64_t>(out.size()) + static_cast<zip_uint64_t>(got) >
                kMaxPartBytes) {
                failed = true;
                break;
            }
            out.append(buffer, static_cast<qsizetype>(got));
        }
        zip_fclose(f);
        if (failed) {
            throw_damaged(path_, QStringLiteral("Teil %1 ist beschädigt").arg(n));
        }
        return out;
    }

private:
    // A large deflated part written in pieces (piece_inflate.h), inflated on all cores; none
    // for any other part, which libzip inflates.
    std::optional<QByteArray> inflate_in_pieces(zip_uint64_t index, const zip_stat_t& st) const {
        constexpr zip_uint64_t kWorthIt = 256 * 1024;
        const auto needed =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        if ((st.valid & needed) != needed || st.comp_method != ZIP_CM_DEFLATE ||
            ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) ||
            st.comp_size < kWorthIt || st.comp_size > kMaxPartBytes) {
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen_index(zip_.get(), index, ZIP_FL_COMPRESSED);
        if (f == nullptr) {
            return std::nullopt;
        }
        QByteArray raw(static_cast<qsizetype>(st.comp_size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, raw.data(), st.comp_size);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.comp_size)) {
            return std::nullopt;
        }
        return inflate_pieces(raw, st.size, st.crc);
    }

    QString path_;
    QByteArray bytes_;
    std::unique_ptr<zip_t, ZipCloser> zip_;
};

struct Relationship {
    QString type;
    QString target; // part name inside the archive
};

// Folder part of a part name ("xl/workbook.xml" -> "xl").
QString part_folder(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target as a part name: absolute targets start at the archive root,
// relative ones at the folder of the part they belong to.
QString resolve_target(const QString& folder, const QString& target) {
    QString joined = target.startsWith(QLatin1Char('/'))
                         ? target
                         : QStringLiteral("/") + folder + QLatin1Char('/') + target;
    joined = QDir::cleanPath(joined);
    while (joined.startsWith(QLatin1Char('/'))) {
        joined.remove(0, 1);
    }
    return joined;
}

void check_xml(const QXmlStreamReader& xml, const Archive& archive, const QString& part) {
    if (xml.hasError()) {
        throw_damaged(archive.path(), QStringLiteral("%1: %2").arg(part, xml.errorString()));
    }
}

// The relationships of a part, by id. An absent rels part gives none.
QHash<QString, Relationship> read_relationships(const Archive& archive, const QString& part) {
    const QString folder = part_folder(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    const QString rels_part =
        (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + "_rels/" + file + ".rels";
    QHash<QString, Relationship> out;
    const auto data = archive.part(rels_part);
    if (!data) {
        return out;
    }
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name() != QLatin1String("Relationship")) {
            continue;
        }
        const auto attrs = xml.attributes();
        if (attrs.value(QLatin1String("TargetMode"))
                .compare(QLatin1String("External"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        out.insert(
            attrs.value(QLatin1String("Id")).toString(),
            Relationship{attrs.value(QLatin1String("Type")).toString(),
                         resolve_target(folder, attrs.value(QLatin1String("Target")).toString())});
    }
    check_xml(xml, archive, rels_part);
    return out;
}

bool type_is(const QString& type, QLatin1String suffix) {
    return type.endsWith(QLatin1Char('/') + suffix, Qt::CaseInsensitive);
}

// The text of a string item (<si> or <is>), the reader standing on its start: plain <t>, or
// rich-text runs <r><t>; phonetic runs (<rPh>) are no part of the text.
QString read_string_item(QXmlStreamReader& xml) {
    QString text;
    int depth = 1;
    int phonetic_depth = 0;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic_depth;
            } else if (xml.name() == QLatin1String("t")) {
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // readElementText consumed the end element
                if (phonetic_depth == 0) {
                    text += t;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh")) {
                --phonetic_depth;
            }
        }
    }
    return xlsx_unescape_text(text);
}

QStringList read_shared_strings(const Archive& archive, const QString& part) {
    QStringList out;
    const auto data = archive.part(part);
    if (!data) {
        return out;
    }
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            out.push_back(read_string_item(xml));
        }
    }
    check_xml(xml, archive, part);
    return out;
}

struct SheetEntry {
    QString name;
    QString part;
};

struct Workbook {
    QString part;
    QString shared_strings;             // part name, empty without
    std::vector<SheetEntry> worksheets; // tab order, chart sheets left out
};

Workbook read_workbook(const Archive& archive) {
    Workbook wb;
    for (const auto& rel : read_relationships(archive, QString())) {
        if (type_is(rel.type, QLatin1String("officeDocument"))) {
            wb.part = rel.target;
        }
    }
    if (wb.part.isEmpty()) {
        wb.part = QStringLiteral("xl/workbook.xml");
    }
    const auto data = archive.part(wb.part);
    if (!data) {
        throw_damaged(archive.path(), QStringLiteral("keine Arbeitsmappe enthalten"));
    }
    const auto rels = read_relationships(archive, wb.part);
    for (const auto& rel : rels) {
        if (type_is(rel.type, QLatin1String("sharedStrings"))) {
            wb.shared_strings = rel.target;
        }
    }
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name() != QLatin1String("sheet")) {
            continue;
        }
        QString name;
        QString id;
        for (const auto& attr : xml.attributes()) {
            if (attr.name() == QLatin1String("name") && attr.namespaceUri().isEmpty()) {
                name = attr.value().toString();
            } else if (attr.name() == QLatin1String("id") &&
                       attr.namespaceUri().endsWith(QLatin1String("/relationships"))) {
                id = attr.value().toString();
            }
        }
        const auto rel = rels.constFind(id);
        if (rel == rels.cend() || !type_is(rel->type, QLatin1String("worksheet"))) {
            continue; // chart sheets, dialog sheets, broken references
        }
        wb.worksheets.push_back(SheetEntry{name, rel->target});
    }
    check_xml(xml, archive, wb.part);
    return wb;
}

// Reads the row and cell elements of a sheet's XML into `grid`, moving `at` along.
void read_cells(QXmlStreamReader& xml, const QString& path, const QStringList& shared,
                SheetGrid& grid, CellCursor& at) {
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("row")) {
            const QString damage = enter_row(at, xml.attributes().value(QLatin1String("r")));
            if (!damage.isEmpty()) {
                throw_damaged(path, damage);
            }
        } else if (name == QLatin1String("c")) {
            const auto attrs = xml.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            const QString damage = enter_cell(at, attrs.value(QLatin1String("r")));
            if (!damage.isEmpty()) {
                throw_damaged(path, damage);
            }
            QString value;
            QString inline_text;
            bool has_inline = false;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (xml.name() == QLatin1String("is")) {
                        inline_text = read_string_item(xml);
                        has_inline = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            bool ok = true;
            Cell cell = cell_value(type, value, inline_text, has_inline, shared, ok);
            if (!ok) {
                throw_damaged(path, QStringLiteral("Verweis auf einen fehlenden Text"));
            }
            grid.set(at.row, at.col, std::move(cell));
        }
    }
}

// Where a sheet's XML holds its sheet data: the root's and the sheet data's start tags, and the
// bytes between that start tag and "</sheetData>". None for a document that hides its rows
// from a byte search (comments, processing instructions, CDATA, a document type, an encoding
// other than UTF-8, names with prefixes, empty sheet data).
struct SheetDataBytes {
    qsizetype root = 0;        // "<worksheet"
    qsizetype root_end = 0;    // its ">"
    qsizetype start = 0;       // "<sheetData"
    qsizetype content = 0;     // after its ">"
    qsizetype content_end = 0; // "</sheetData>"
};

// `checked`: the caller looks at every byte of the sheet data itself; otherwise comments,
// processing instructions, CDATA and a document type anywhere make the bytes unsuitable.
std::optional<SheetDataBytes> find_sheet_data(const QByteArray& data, bool checked) {
    if (!checked && (data.contains("<!") || data.indexOf("<?", 1) >= 0)) {
        return std::nullopt;
    }
    // Pieces of the document are read without the XML declaration, so as UTF-8.
    if (data.startsWith("<?xml")) {
        const QByteArray declaration = data.left(data.indexOf("?>")).toLower();
        if (declaration.contains("encoding") && !declaration.contains("utf-8")) {
            return std::nullopt;
        }
    }
    SheetDataBytes at;
    at.root = data.indexOf("<worksheet");
    at.root_end = at.root < 0 ? -1 : data.indexOf('>', at.root);
    at.start = at.root_end < 0 ? -1 : data.indexOf("<sheetData", at.root_end);
    at.content = at.start < 0 ? -1 : data.indexOf('>', at.start) + 1;
    at.content_end = at.content <= 0 ? -1 : data.lastIndexOf("</sheetData>");
    if (at.root_end < 0 || at.content_end < at.content || data[at.content - 2] == '/') {
        return std::nullopt;
    }
    const char after = data[at.start + 10];
    if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r') {
        return std::nullopt;
    }
    return at;
}

// Cut points of the sheet data for about `wanted` pieces: the first row start tag at or after
// each even share of it; the first piece begins at `first`, the last ends at `last`.
std::vector<qsizetype> row_cuts(const QByteArray& data, const SheetDataBytes& at, qsizetype wanted,
                                qsizetype first, qsizetype last) {
    std::vector<qsizetype> cuts{first};
    for (qsizetype k = 1; k < wanted; ++k) {
        qsizetype cut = at.content + (at.content_end - at.content) * k / wanted;
        while ((cut = data.indexOf("<row", cut)) >= 0 && cut < at.content_end) {
            const char next = cut + 4 < data.size() ? data[cut + 4] : '\0';
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' ||
                next == '\r') {
                break;
            }
            cut += 4;
        }
        if (cut < 0 || cut >= at.content_end) {
            break;
        }
        if (cut > cuts.back()) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(last);
    return cuts;
}

// The sheet read by the quick scanner (xlsx_sheet_scanner.h), in pieces on all cores; none
// where the scanner does not take the whole of it. What surrounds the sheet data is read by the
// XML reader: it must be well formed, hold no rows or cells, and it names the prefixes the
// sheet data may use.
constexpr qsizetype kScanPieceBytes = 256 * 1024;

std::optional<SheetGrid> scan_sheet(const QByteArray& data, const QStringList& shared) {
    const auto at = find_sheet_data(data, true);
    if (!at) {
        return std::nullopt;
    }
    const QByteArray around = data.left(at->content) + data.mid(at->content_end);
    QXmlStreamReader xml(around);
    QSet<QByteArray> prefixes;
    int depth = 0;
    bool sheet_data = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("row") || xml.name() == QLatin1String("c")) {
            return std::nullopt;
        }
        const bool is_sheet_data = xml.qualifiedName() == QLatin1String("sheetData");
        if (is_sheet_data && (depth != 1 || sheet_data)) {
            return std::nullopt;
        }
        sheet_data = sheet_data || is_sheet_data;
        if (depth == 0 || is_sheet_data) {
            for (const auto& declaration : xml.namespaceDeclarations()) {
                if (!declaration.prefix().isEmpty()) {
                    prefixes.insert(declaration.prefix().toUtf8());
                }
            }
        }
        ++depth;
    }
    if (xml.hasError() || !sheet_data) {
        return std::nullopt;
    }

    const std::vector<qsizetype> cuts = row_cuts(
        data, *at, std::max<qsizetype>(1, (at->content_end - at->content) / kScanPieceBytes),
        at->content, at->content_end);
    struct Piece {
        SheetGrid grid;
        CellCursor at;
        bool ok = false;
    };
    const auto scan = [&](qsizetype begin, qsizetype end, Piece& piece) {
        const std::string_view text(data.constData() + begin, static_cast<size_t>(end - begin));
        piece.ok =
            is_xml_utf8(text) && scan_sheet_cells(text, shared, prefixes, piece.grid, piece.at);
    };
    std::vector<Piece> pieces(cuts.size() - 1);
    run_jobs(pieces.size(), [&](size_t k, int) { scan(cuts[k], cuts[k + 1], pieces[k]); });
    SheetGrid grid;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (!pieces[k].ok) {
            return std::nullopt;
        }
        if (k > 0 && !pieces[k].at.first_row_numbered) {
            // its rows count on from the piece before: the whole in one go
            Piece whole;
            scan(at->content, at->content_end, whole);
            return whole.ok ? std::optional<SheetGrid>(std::move(whole.grid)) : std::nullopt;
        }
        grid.append(std::move(pieces[k].grid));
    }
    return grid;
}

// Large sheets the scanner does not take are read in pieces on several threads by the XML
// reader. The XML is cut right before row elements of the sheet data; every piece is parsed
// inside the document's own root and sheet-data start tags, so namespaces and element names
// mean what they mean in the whole. A piece whose first row has no number (it counts on from
// the row before) or that does not parse leaves the sheet to a reading in one go.
constexpr qsizetype kPieceBytes = 1 << 20;

std::optional<SheetGrid> read_cells_in_pieces(const QByteArray& data, const QString& path,
                                              const QStringList& shared) {
    const qsizetype wanted = std::min<qsizetype>(
        job_workers(static_cast<size_t>(data.size() / kPieceBytes)), data.size() / kPieceBytes);
    const auto at = find_sheet_data(data, false);
    if (wanted < 2 || !at) {
        return std::nullopt;
    }
    const QByteArray open = data.mid(at->root, at->root_end + 1 - at->root) +
                            data.mid(at->start, at->content - at->start);
    const QByteArray close = "</sheetData></worksheet>";
    const std::vector<qsizetype> cuts = row_cuts(data, *at, wanted, 0, data.size());
    const size_t pieces = cuts.size() - 1;
    if (pieces < 2) {
        return std::nullopt;
    }

    struct Piece {
        SheetGrid grid;
        CellCursor at;
        bool ok = false;
    };
    std::vector<Piece> read(pieces);
    run_jobs(pieces, [&](size_t k, int) {
        // The first piece holds the document's start, the last its end; the others get both
        // wrapped around them.
        QByteArray xml_bytes;
        if (k > 0) {
            xml_bytes += open;
        }
        xml_bytes += QByteArrayView(data).sliced(cuts[k], cuts[k + 1] - cuts[k]);
        if (k + 1 < pieces) {
            xml_bytes += close;
        }
        try {
            QXmlStreamReader xml(xml_bytes);
            read_cells(xml, path, shared, read[k].grid, read[k].at);
            read[k].ok = !xml.hasError() && (k == 0 || read[k].at.first_row_numbered);
        } catch (...) {
            read[k].ok = false; // the reading in one go gives the failure its own words
        }
    });
    SheetGrid grid;
    for (auto& piece : read) {
        if (!piece.ok) {
            return std::nullopt;
        }
        grid.append(std::move(piece.grid));
    }
    return grid;
}

DataTable read_sheet(const Archive& archive, const SheetEntry& sheet, const QStringList& shared) {
    const auto data = archive.part(sheet.part);
    if (!data) {
        throw_damaged(archive.path(),
                      QStringLiteral("Tabellenblatt „%1“ fehlt im Archiv").arg(sheet.name));
    }
    if (auto grid = scan_sheet(*data, shared)) {
        return grid->to_table();
    }
    if (auto grid = read_cells_in_pieces(*data, archive.path(), shared)) {
        return grid->to_table();
    }
    SheetGrid grid;
    QXmlStreamReader xml(*data);
    CellCursor at;
    read_cells(xml, archive.path(), shared, grid, at);
    check_xml(xml, archive, sheet.part);
    return grid.to_table();
}

QStringList shared_strings_of(const Archive& archive, const Workbook& wb) {
    return wb.shared_strings.isEmpty() ? QStringList()
                                       : read_shared_strings(archive, wb.shared_strings);
}

const SheetEntry& choose_sheet(const Workbook& wb, const QString& path, const QString& wanted) {
    if (wb.worksheets.empty()) {
        throw FormatError(
            QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt.").arg(native(path)));
    }
    if (wanted.isEmpty()) {
        return wb.worksheets.front();
    }
    for (const auto& s : wb.worksheets) {
        if (s.name == wanted) {
            return s;
        }
    }
    throw FormatError(QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt „%2“.")
                          .arg(native(path), wanted));
}

bool is_xls(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList xlsx_sheet_names(const QString& path) {
    const Archive archive(path);
    QStringList names;
    for (const auto& s : read_workbook(archive).worksheets) {
        names << s.name;
    }
    return names;
}

DataTable read_xlsx_sheet(const QString& path, const QString& sheet_name) {
    const Archive archive(path);
    const Workbook wb = read_workbook(archive);
    const SheetEntry& sheet = choose_sheet(wb, path, sheet_name);
    return read_sheet(archive, sheet, shared_strings_of(archive, wb));
}

DataTable read_result_workbook(const QString& path) {
    if (is_xls(path)) {
        try {
            return read_xls_sheet(path, QStringLiteral("Gesamt"));
        } catch (const FxlError&) {
            // typically no such sheet; whatever it was, the first sheet is the next best source
        }
        return read_xls_sheet(path);
    }
    // The archive is opened once; a failure to open it or to read its workbook part would
    // only repeat itself for the first sheet.
    const Archive archive(path);
    const Workbook wb = read_workbook(archive);
    for (const auto& sheet : wb.worksheets) {
        if (sheet.name == QLatin1String("Gesamt")) {
            try {
                return read_sheet(archive, sheet, shared_strings_of(archive, wb));
            } catch (const FxlError&) {
                // whatever it was, the first sheet is the next best source
            }
            break;
        }
    }
    return read_sheet(archive, choose_sheet(wb, path, QString()), shared_strings_of(archive, wb));
}

} // namespace fxl::core
