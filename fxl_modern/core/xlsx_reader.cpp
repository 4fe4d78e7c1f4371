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
#include <memory>
#include <optional>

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

DataTable read_sheet(const Archive& archive, const SheetEntry& sheet, const QStringList& shared) {
    const auto data = archive.part(sheet.part);
    if (!data) {
        throw_damaged(archive.path(),
                      QStringLiteral("Tabellenblatt „%1“ fehlt im Archiv").arg(sheet.name));
    }
    SheetGrid grid;
    QXmlStreamReader xml(*data);
    int row = -1;
    int col = -1;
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
                    throw_damaged(archive.path(), QStringLiteral("ungültige Zeilennummer"));
                }
            }
            row = ref_row >= 0 ? ref_row : row + 1;
            col = -1;
            if (row >= kMaxRows) {
                throw_damaged(archive.path(), QStringLiteral("zu viele Zeilen"));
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
                    throw_damaged(archive.path(), QStringLiteral("ungültiger Zellbezug"));
                }
            }
            if (row < 0) {
                row = ref_row >= 0 ? ref_row : 0; // a cell outside any row element
            }
            col = ref_col >= 0 ? ref_col : col + 1;
            if (col >= kMaxColumns) {
                throw_damaged(archive.path(), QStringLiteral("zu viele Spalten"));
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
                throw_damaged(archive.path(), QStringLiteral("Verweis auf einen fehlenden Text"));
            }
            grid.set(row, col, std::move(cell));
        }
    }
    check_xml(xml, archive, sheet.part);
    return grid.to_table();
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
    const QStringList shared = wb.shared_strings.isEmpty()
                                   ? QStringList()
                                   : read_shared_strings(archive, wb.shared_strings);
    return read_sheet(archive, sheet, shared);
}

DataTable read_result_workbook(const QString& path) {
    const bool xls = is_xls(path);
    try {
        return xls ? read_xls_sheet(path, QStringLiteral("Gesamt"))
                   : read_xlsx_sheet(path, QStringLiteral("Gesamt"));
    } catch (const FxlError&) {
        // typically no such sheet; whatever it was, the first sheet is the next best source
    }
    return xls ? read_xls_sheet(path) : read_xlsx_sheet(path);
}

} // namespace fxl::core
