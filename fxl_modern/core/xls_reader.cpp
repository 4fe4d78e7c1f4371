// The old binary .xls format, through libfreexl.
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/sheet_grid.h"
#include "fxl_modern/core/xlsx_reader.h"

#include <freexl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fxl::core {

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void throw_unreadable(const QString& path) {
    throw FormatError(QStringLiteral("Die Datei „%1“ ist keine lesbare Excel-Arbeitsmappe (xls).")
                          .arg(native(path)));
}

// Owns one freexl handle from construction to destruction. Copying is disabled because two owners
// would close the same handle twice. The path is kept for the error messages of later calls.
class XlsFile final {
public:
    explicit XlsFile(const QString& path)
        : path_(path) {
        // A missing path or a directory is reported as FileError here, apart from the FormatError
        // for a file whose content cannot be opened as a workbook.
        if (!QFileInfo(path).isFile()) {
            throw FileError(
                QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(native(path)));
        }
        const QByteArray encoded = QFile::encodeName(path);
        const int rc = freexl_open(encoded.constData(), &handle_);
        if (rc != FREEXL_OK) {
            // the library wants its handle closed even after a failed open
            if (handle_ != nullptr) {
                // The destructor does not run when the constructor throws, so the handle has to be
                // closed here.
                freexl_close(handle_);
                handle_ = nullptr;
            }
            throw_unreadable(path);
        }
    }
    ~XlsFile() {
        if (handle_ != nullptr) {
            freexl_close(handle_);
        }
    }
    XlsFile(const XlsFile&) = delete;
    XlsFile& operator=(const XlsFile&) = delete;

    QStringList sheet_names() const {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            throw_unreadable(path_);
        }
        QStringList names;
        // The library takes the sheet index as an unsigned short; the upper bound keeps the cast
        // below from wrapping round to an earlier sheet.
        for (unsigned int i = 0; i < count && i < 65535; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) !=
                FREEXL_OK) {
                throw_unreadable(path_);
            }
            // A sheet without a name still gets an entry. Position i in the list must remain sheet
            // i, because read_xls_sheet passes the position on to read.
            names << QString::fromUtf8(name != nullptr ? name : "");
        }
        return names;
    }

    DataTable read(int index) const {
        // The selection is state inside the handle, and the calls for dimensions and cells below
        // refer to the selected sheet. It therefore has to come first, even in this const method.
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) !=
            FREEXL_OK) {
            throw_unreadable(path_);
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK) {
            throw_unreadable(path_);
        }
        SheetGrid grid;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue value;
                // One unreadable cell fails the whole sheet, so no partly filled table is
                // returned.
                if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK) {
                    throw_unreadable(path_);
                }
                Cell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    // Integers are widened to double, so both numeric cell types end up as the
                    // same kind of Cell.
                    cell = static_cast<double>(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Dates and times are delivered through text_value like strings, and they stay
                // text in the table.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell = QString::fromUtf8(
                        value.value.text_value != nullptr ? value.value.text_value : "");
                    break;
                // Other types, such as empty cells, leave the Cell as default-constructed.
                default:
                    break;
                }
                grid.set(static_cast<int>(r), c, std::move(cell));
            }
        }
        return grid.to_table();
    }

private:
    QString path_;
    const void* handle_ = nullptr;
};

} // namespace

QStringList xls_sheet_names(const QString& path) {
    // The temporary lives until the end of the full expression, so the file is closed once the
    // names have been copied out.
    return XlsFile(path).sheet_names();
}

DataTable read_xls_sheet(const QString& path, const QString& sheet_name) {
    // One open file serves both the search for the name and the reading, so the index belongs to
    // the same workbook.
    const XlsFile file(path);
    const QStringList names = file.sheet_names();
    if (names.isEmpty()) {
        throw FormatError(
            QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt.").arg(native(path)));
    }
    // An empty sheet name selects the first sheet. Otherwise the match is exact, including case,
    // the first of equal names wins, and an unknown name gives -1.
    const int index = sheet_name.isEmpty() ? 0 : static_cast<int>(names.indexOf(sheet_name));
    if (index < 0) {
        throw FormatError(QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt „%2“.")
                              .arg(native(path), sheet_name));
    }
    return file.read(index);
}

} // namespace fxl::core
