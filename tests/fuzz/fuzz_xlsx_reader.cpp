// Any bytes as an .xlsx/.xlsm workbook: as the archive itself, or as the parts inside a sound
// archive, so that the XML readers get the mutations the archive checks would stop.
#include "fuzz_support.h"

#include "fxl_modern/core/xlsx_reader.h"

using namespace fxl;

namespace {

// A sheet as read, or the reader's refusal.
QString reading(const QString& path) {
    QString out;
    fuzz::ends_well([&] {
        out = QStringLiteral("refused");
        const core::DataTable t = core::read_xlsx_sheet(path, QStringLiteral("Gesamt"));
        out = t.column_names().join(u'|');
        for (int r = 0; r < t.row_count(); ++r) {
            for (int c = 0; c < t.column_count(); ++c) {
                const core::Cell& cell = t.at(r, c);
                out += (core::is_number(cell) ? u'n' : (core::is_text(cell) ? u't' : u'-')) +
                       t.cell_text(r, c) + u'|';
            }
        }
    });
    return out;
}

// The quick scanner of sheet data reads what the XML reader reads: a comment in the sheet data
// leaves the sheet to the XML reader, and both readings must agree.
void compare_scanner_and_xml_reader(const QByteArray& sheet, const QString& path) {
    if (sheet.contains("<!") || sheet.indexOf("<?", 1) >= 0) {
        return;
    }
    const qsizetype start = sheet.indexOf("<sheetData");
    const qsizetype open_end = start < 0 ? -1 : sheet.indexOf('>', start);
    if (open_end <= 0 || sheet[open_end - 1] == '/') {
        return;
    }
    QByteArray aside = sheet;
    aside.insert(open_end + 1, "<!--x-->");
    const QString quick = reading(path);
    const QString slow =
        reading(fuzz::write_workbook_from_parts(QStringLiteral("mappe.xlsx"), aside));
    if (quick != slow) {
        fuzz::finding(QStringLiteral("the scanner read %1, the XML reader %2").arg(quick, slow));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes_of(data, size);
    const QString path = bytes.startsWith("PK")
                             ? fuzz::write_input(QStringLiteral("mappe.xlsm"), bytes)
                             : fuzz::write_workbook_from_parts(QStringLiteral("mappe.xlsx"), bytes);
    QStringList names;
    if (!fuzz::ends_well([&] { names = core::xlsx_sheet_names(path); })) {
        return 0;
    }
    for (int i = 0; i < names.size() && i < 4; ++i) {
        fuzz::ends_well([&] { fuzz::check_table(core::read_xlsx_sheet(path, names[i])); });
    }
    fuzz::ends_well([&] { fuzz::check_table(core::read_result_workbook(path)); });
    if (!bytes.startsWith("PK") && !bytes.contains("\n#PART ")) {
        compare_scanner_and_xml_reader(bytes, path);
    }
    return 0;
}
