// Any bytes as a student list, loaded through a column mapping: the one the import assistant
// proposes, or any other a user can choose (columns twice, columns that do not exist), and the
// QR payload of every student loaded.
#include "fuzz_support.h"

#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/qr_payload.h"
#include "fxl_modern/services/loaders.h"

using namespace fxl;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path =
        fuzz::write_input(QStringLiteral("schueler.csv"), fuzz::bytes_of(data, size));
    QStringList columns;
    if (!fuzz::ends_well([&] { columns = core::read_csv_smart(path).column_names(); })) {
        return 0;
    }
    static const QString fields[] = {QStringLiteral("Vorname"), QStringLiteral("Nachname"),
                                     QStringLiteral("Klasse"), QStringLiteral("Geschlecht"),
                                     QStringLiteral("Geburtstag")};
    core::StudentMapping mapping = services::auto_map_columns(columns);
    // the last bytes choose a mapping of the user's own, a field at a time
    if (size > 6 && (data[size - 1] & 1)) {
        for (int f = 0; f < 5; ++f) {
            const int choice = data[size - 2 - f] % (columns.size() + 2);
            mapping[fields[f]] = choice < columns.size()    ? columns[choice]
                                 : choice == columns.size() ? QString()
                                                            : QStringLiteral(" Fehlt ");
        }
    }
    core::DataTable students;
    if (!fuzz::ends_well([&] { students = services::load_students_df({path}, mapping); })) {
        return 0;
    }
    fuzz::check_table(students);
    if (students.row_count() > 0 && students.column_count() != 5) {
        fuzz::finding(QStringLiteral("a student table of %1 columns").arg(students.column_count()));
    }
    for (int r = 0; r < students.row_count(); ++r) {
        const QString payload =
            core::make_qr_payload(students.at(r, 0), students.at(r, 1), students.at(r, 2),
                                  students.at(r, 3), students.at(r, 4));
        if (payload.count(u'|') != 4) {
            fuzz::finding(QStringLiteral("a payload without five fields: ") + payload);
        }
    }
    return 0;
}
