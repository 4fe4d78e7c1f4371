#include "fxl_modern/core/xlsx_reader.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/sheet_grid.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/core/xlsx_text_escapes.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace fxl::core {

namespace {

// Larger parts are refused before inflating: a tiny archive can expand to gigabytes.
constexpr zip_uint64_t kMaxPartBytes = 512ULL * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
// The largest sheet a spreadsheet program can hold.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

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

// Column and row (from 0) of a reference such as "AB12"; -1 for a part that is absent.
void parse_reference(QStringView ref, int& col, int& row) {
    col = -1;
    row = -1;
    qsizetype i = 0;
    long c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxColumns) {
            return;
        }
        ++i;
    }
    if (i > 0) {
        col = static_cast<int>(c - 1);
    }
    if (i < ref.size()) {
        bool ok = false;
        const long r = ref.mid(i).toLong(&ok);
        if (ok && r >= 1 && r <= kMaxRows) {
            row = static_cast<int>(r - 1);
        }
    }
}

Cell cell_value(const QString& type, const QString& value, const QString& inline_text,
                bool has_inline, const QStringList& shared, bool& ok) {
    ok = true;
    if (type == QLatin1String("s")) {
        bool is_index = false;
        const qlonglong index = value.trimmed().toLongLong(&is_index);
        if (!is_index || index < 0 || index >= shared.size()) {
            ok = false;
            return {};
        }
        return shared[static_cast<qsizetype>(index)];
    }
    if (type == QLatin1String("inlineStr")) {
        return has_inline ? inline_text : xlsx_unescape_text(value);
    }
    if (type == QLatin1String("b")) {
        const QString v = value.trimmed();
        if (v.isEmpty()) {
            return {};
        }
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("WAHR")
                   : QStringLiteral("FALSCH");
    }
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
        return xlsx_unescape_text(value);
    }
    const QString v = value.trimmed();
    if (v.isEmpty()) {
        return {};
    }
    bool is_number = false;
    const double number = v.toDouble(&is_number);
    if (is_number) {
        return number;
    }
    return xlsx_unescape_text(value);
}

// Where the cell parser stands: the current row and column as the elements met so far set them.
struct CellCursor {
    int row = -1;
    int col = -1;
    bool met_row = false;           // a row element was met
    bool first_row_numbered = true; // the first row element met carried its number
};

// Reads the row and cell elements of a sheet's XML into `grid`, moving `at` along.
void read_cells(QXmlStreamReader& xml, const QString& path, const QStringList& shared,
                SheetGrid& grid, CellCursor& at) {
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("row")) {
            int ref_row = -1;
            const auto r = xml.attributes().value(QLatin1String("r"));
            if (!r.isEmpty()) {
                bool ok = false;
                const long n = r.toLong(&ok);
                ref_row = ok && n >= 1 && n <= kMaxRows ? static_cast<int>(n - 1) : -1;
                if (ref_row < 0) {
                    throw_damaged(path, QStringLiteral("ungültige Zeilennummer"));
                }
            }
            if (!at.met_row) {
                at.met_row = true;
                at.first_row_numbered = ref_row >= 0;
            }
            at.row = ref_row >= 0 ? ref_row : at.row + 1;
            at.col = -1;
            if (at.row >= kMaxRows) {
                throw_damaged(path, QStringLiteral("zu viele Zeilen"));
            }
        } else if (name == QLatin1String("c")) {
            const auto attrs = xml.attributes();
            const QString type = attrs.value(QLatin1String("t")).toString();
            const auto r = attrs.value(QLatin1String("r"));
            int ref_col = -1;
            int ref_row = -1;
            if (!r.isEmpty()) {
                parse_reference(r, ref_col, ref_row);
                if (ref_col < 0) {
                    throw_damaged(path, QStringLiteral("ungültiger Zellbezug"));
                }
            }
            if (at.row < 0) {
                at.row = ref_row >= 0 ? ref_row : 0; // a cell outside any row element
            }
            at.col = ref_col >= 0 ? ref_col : at.col + 1;
            if (at.col >= kMaxColumns) {
                throw_damaged(path, QStringLiteral("zu viele Spalten"));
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

// Large sheets are read in pieces on several threads. The XML is cut right before row
// elements of the sheet data; every piece is parsed inside the document's own root and
// sheet-data start tags, so namespaces and element names mean what they mean in the whole.
// Cutting is left alone (the caller reads the sheet in one go) where it could change the
// meaning: comments, processing instructions, CDATA or a document type anywhere; a piece whose
// first row has no number (it counts on from the row before); a piece that does not parse.
constexpr qsizetype kPieceBytes = 1 << 20;

std::optional<SheetGrid> read_cells_in_pieces(const QByteArray& data, const QString& path,
                                              const QStringList& shared) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype wanted = std::min<qsizetype>({hardware, 8, data.size() / kPieceBytes});
    if (wanted < 2 || data.contains("<!") || data.indexOf("<?", 1) >= 0) {
        return std::nullopt;
    }
    // The pieces after the first are read without the XML declaration, so as UTF-8.
    if (data.startsWith("<?xml")) {
        const QByteArray declaration = data.left(data.indexOf("?>")).toLower();
        if (declaration.contains("encoding") && !declaration.contains("utf-8")) {
            return std::nullopt;
        }
    }
    const qsizetype root = data.indexOf("<worksheet");
    const qsizetype root_end = root < 0 ? -1 : data.indexOf('>', root);
    const qsizetype sheet_data = data.indexOf("<sheetData", root_end);
    const qsizetype content = sheet_data < 0 ? -1 : data.indexOf('>', sheet_data) + 1;
    const qsizetype content_end = content <= 0 ? -1 : data.indexOf("</sheetData>", content);
    if (root_end < 0 || content_end < 0 || data[content - 2] == '/') {
        return std::nullopt;
    }
    const QByteArray open =
        data.mid(root, root_end + 1 - root) + data.mid(sheet_data, content - sheet_data);
    const QByteArray close = "</sheetData></worksheet>";

    // Cut points: the first row start tag at or after each even share of the sheet data.
    std::vector<qsizetype> cuts{0};
    for (qsizetype k = 1; k < wanted; ++k) {
        qsizetype at = content + (content_end - content) * k / wanted;
        while ((at = data.indexOf("<row", at)) >= 0 && at < content_end) {
            const char next = at + 4 < data.size() ? data[at + 4] : '\0';
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' ||
                next == '\r') {
                break;
            }
            at += 4;
        }
        if (at < 0 || at >= content_end) {
            break;
        }
        if (at > cuts.back()) {
            cuts.push_back(at);
        }
    }
    cuts.push_back(data.size());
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
    auto read_piece = [&](size_t k) {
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
    };
    std::vector<std::thread> threads;
    threads.reserve(pieces - 1);
    size_t next = 1; // the pieces no thread could be started for are read here
    try {
        for (; next < pieces; ++next) {
            threads.emplace_back(read_piece, next);
        }
    } catch (const std::system_error&) {
    }
    read_piece(0);
    for (size_t k = next; k < pieces; ++k) {
        read_piece(k);
    }
    for (auto& t : threads) {
        t.join();
    }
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
