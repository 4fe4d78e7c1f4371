// Any bytes as an .xlsx/.xlsm workbook: as the archive itself, or as the parts inside a sound
// archive, so that the XML readers get the mutations the archive checks would stop.
#include "fuzz_support.h"

#include "fxl_modern/core/xlsx_reader.h"

using namespace fxl;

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
    return 0;
}
