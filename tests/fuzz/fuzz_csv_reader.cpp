// Any bytes as a CSV file: the reading (every encoding and separator trial), then the results
// intake and the whole evaluation on what was read.
#include "fuzz_support.h"

#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/discipline_profile.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"

#include <QDate>

using namespace fxl;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path =
        fuzz::write_input(QStringLiteral("ergebnisse.csv"), fuzz::bytes_of(data, size));
    core::DataTable read;
    // A refusal with a proper error is an accepted outcome, so the input simply ends here. The
    // later checks need a table that was really read.
    if (!fuzz::ends_well([&] { read = core::read_csv_smart(path); })) {
        return 0;
    }
    fuzz::check_table(read);
    if (read.column_count() == 0) {
        fuzz::finding(QStringLiteral("a reading without any column"));
    }
    // The reader must leave each cell either missing or as text with something in it. A cell
    // holding only spaces is therefore a finding, and so is a 12 that arrives as a number instead
    // of the text "12".
    for (int c = 0; c < read.column_count(); ++c) {
        for (const core::Cell& cell : read.column(c).cells) {
            if (core::is_number(cell) ||
                (core::is_text(cell) && core::text_of(cell).trimmed().isEmpty())) {
                fuzz::finding(QStringLiteral("a CSV cell that is a number or blank text"));
            }
        }
    }

    core::DataTable raw;
    if (!fuzz::ends_well([&] { raw = services::load_eval_raw_df({path}); })) {
        return 0;
    }
    fuzz::check_table(raw);
    // The result of ends_well is ignored from here on, because a refusal in one step need not stop
    // the next. If build_profile throws, the evaluation still runs, with an empty profile.
    fuzz::ends_well([&] { fuzz::check_table(core::build_student_master_from_long_df(raw)); });
    services::ProfileMap profile;
    fuzz::ends_well([&] { profile = services::build_profile(raw); });

    // the settings a user can choose, taken from the input so that each gets its turn
    static const QString bases[] = {QStringLiteral("Klasse"), QStringLiteral("Klassenstufe"),
                                    QStringLiteral("Jahrgang"), QStringLiteral("Alter")};
    // The last byte is also part of the file. Its low two bits pick the basis, bit 4 the ranking
    // and bit 8 the gender split. A final newline (10) gives 10 % 4 = 2, so "Jahrgang", with "min"
    // and no split by gender.
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    services::EvaluationOptions options;
    options.files = {path};
    options.profile = profile;
    options.group_basis = bases[pick % 4];
    options.rank_method = (pick & 4) ? QStringLiteral("dense") : QStringLiteral("min");
    options.separate_by_gender = (pick & 8) == 0;
    // A fixed day instead of today's, so that a saved input does not depend on when it is
    // replayed.
    options.age_reference = QDate(2026, 6, 12);
    fuzz::ends_well([&] {
        const services::EvaluationResult result = services::build_evaluation_preview(options);
        fuzz::check_table(result.summary_df);
        fuzz::check_table(result.discipline_info_df);
    });
    return 0;
}
