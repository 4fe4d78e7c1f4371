// Any bytes as the answer of the .xls reading child. What is taken must survive the way back
// unchanged: encoded again, it decodes to the same table or error.
#include "fuzz_support.h"

#include "fxl_modern/core/table_stream.h"

#include <cmath>

using namespace fxl;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::variant<core::DataTable, core::StreamedError> decoded;
    // When ends_well gives false, decoded still holds its default empty table and not a reading of
    // the input, so comparing it would test nothing.
    if (!fuzz::ends_well([&] { decoded = core::decode_stream(fuzz::bytes_of(data, size)); })) {
        return 0;
    }
    if (const auto* table = std::get_if<core::DataTable>(&decoded)) {
        fuzz::check_table(*table);
        const auto again = core::decode_stream(core::encode_table_stream(*table));
        const auto* back = std::get_if<core::DataTable>(&again);
        // back is null if the second decoding gave an error. Names and row count are settled
        // before any cell is read because the loops below index back with the bounds of table;
        // they rely on finding() not returning.
        if (back == nullptr || back->column_names() != table->column_names() ||
            back->row_count() != table->row_count()) {
            fuzz::finding(QStringLiteral("a table changed on its way back"));
        }
        for (int c = 0; c < table->column_count(); ++c) {
            for (int r = 0; r < table->row_count(); ++r) {
                const core::Cell& a = table->at(r, c);
                const core::Cell& b = back->at(r, c);
                // NaN is unequal to itself, so a NaN that came back intact would count as changed.
                // Only a pair of NaNs is let through; NaN against another number or a text is
                // still a finding.
                const bool both_nan = core::is_number(a) && core::is_number(b) &&
                                      std::isnan(core::number_of(a)) &&
                                      std::isnan(core::number_of(b));
                if (!both_nan && !(a == b)) {
                    fuzz::finding(
                        QStringLiteral("cell %1/%2 changed on its way back").arg(r).arg(c));
                }
            }
        }
    } else {
        const auto& error = std::get<core::StreamedError>(decoded);
        const auto again =
            core::decode_stream(core::encode_error_stream(error.kind, error.message));
        const auto* back = std::get_if<core::StreamedError>(&again);
        // An error that came back as a table leaves back null, which is tested first so that kind
        // and message are not read through it.
        if (back == nullptr || back->kind != error.kind || back->message != error.message) {
            fuzz::finding(QStringLiteral("an error changed on its way back"));
        }
    }
    return 0;
}
