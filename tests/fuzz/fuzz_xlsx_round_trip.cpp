// Any bytes as a table, written by the program's workbook writer and read back by its reader:
// every cell must come back as the writer promises to store it. The rows may repeat, so that
// large sheets go through the writer's pieces and the reader's quick scanner of them.
//
// Input: byte 0 the column count (1 + b % 6), byte 1 the form (bit 0: shared texts; bits 1–3:
// the rows repeated 2^n times), then the cells row by row, each ended by 0x1E. A cell that is
// empty is missing, "N…" a number (strtod: also "inf", "nan", "1e999"), "U…" a text of raw
// UTF-16 units (little endian: unpaired surrogates, any control character), anything else a
// UTF-8 text.
#include "fuzz_support.h"

#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/core/xlsx_text_escapes.h"
#include "fxl_modern/services/xlsx_writer.h"
#include "fxl_modern/services/xlsx_xml.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace fxl;
using core::Cell;

namespace {

Cell decode_cell(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return Cell();
    }
    if (bytes.front() == 'N') {
        const std::string digits = bytes.mid(1).toStdString();
        return Cell(std::strtod(digits.c_str(), nullptr));
    }
    if (bytes.front() == 'U') {
        QString text;
        for (qsizetype i = 1; i + 1 < bytes.size(); i += 2) {
            text.append(
                QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return Cell(text);
    }
    return Cell(QString::fromUtf8(bytes));
}

// An unpaired surrogate is written as "?".
QString with_unpaired_surrogates_replaced(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = u'?';
        }
    }
    return out;
}

// The cell as the writer stores it and the reader gives it back.
Cell expected_back(const Cell& cell) {
    if (core::is_number(cell)) {
        const double v = core::number_of(cell);
        if (std::isnan(v)) {
            return Cell();
        }
        if (std::isinf(v)) {
            return Cell(v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
        }
        std::string digits;
        services::xlsx::append_number(digits, v);
        return Cell(std::strtod(digits.c_str(), nullptr));
    }
    if (core::is_text(cell) && !core::text_of(cell).isEmpty()) {
        return Cell(core::xlsx_unescape_text(
            with_unpaired_surrogates_replaced(services::xlsx::cell_text(core::text_of(cell)))));
    }
    return Cell();
}

QString shown(const Cell& cell) {
    if (core::is_number(cell)) {
        return QStringLiteral("number %1").arg(core::number_of(cell), 0, 'g', 17);
    }
    if (core::is_text(cell)) {
        QString codes;
        for (const QChar c : core::text_of(cell).left(40)) {
            codes += QString::number(c.unicode(), 16) + u' ';
        }
        return QStringLiteral("text of %1 units: %2").arg(core::text_of(cell).size()).arg(codes);
    }
    return QStringLiteral("missing");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const QByteArray bytes = fuzz::bytes_of(data, size);
    const int columns = 1 + static_cast<unsigned char>(bytes[0]) % 6;
    const bool shared = (static_cast<unsigned char>(bytes[1]) & 1) != 0;
    const int repeats = 1 << ((static_cast<unsigned char>(bytes[1]) >> 1) % 8);

    std::vector<Cell> cells;
    for (const QByteArray& field : bytes.mid(2).split('\x1e')) {
        cells.push_back(decode_cell(field));
    }
    const int rows = static_cast<int>(cells.size()) / columns;
    core::DataTable table;
    for (int c = 0; c < columns; ++c) {
        std::vector<Cell> column;
        for (int k = 0; k < repeats; ++k) {
            for (int r = 0; r < rows; ++r) {
                column.push_back(cells[static_cast<size_t>(r * columns + c)]);
            }
        }
        table.add_column(QStringLiteral("Spalte %1").arg(c + 1), std::move(column));
    }

    services::XlsxOptions options;
    options.strings = shared ? services::XlsxStrings::Shared : services::XlsxStrings::Inline;
    QByteArray workbook;
    fuzz::ends_well([&] {
        workbook = services::xlsx_bytes(
            {services::XlsxSheet{QStringLiteral("Gesamt"), &table, std::nullopt}}, options);
    });
    if (workbook.isEmpty()) {
        fuzz::finding(QStringLiteral("the writer refused a table it can hold"));
    }
    const QString path = fuzz::write_input(QStringLiteral("zurueck.xlsx"), workbook);
    core::DataTable back;
    if (!fuzz::ends_well([&] { back = core::read_xlsx_sheet(path); })) {
        fuzz::finding(QStringLiteral("the reader refused the writer's workbook"));
    }
    fuzz::check_table(back);

    if (back.column_names() != table.column_names()) {
        fuzz::finding(QStringLiteral("the columns came back as %1")
                          .arg(back.column_names().join(QStringLiteral(" | "))));
    }
    // The reader leaves out the rows that hold no value.
    int b = 0;
    for (int r = 0; r < table.row_count(); ++r) {
        std::vector<Cell> expected;
        bool any = false;
        for (int c = 0; c < columns; ++c) {
            expected.push_back(expected_back(table.at(r, c)));
            any = any || !core::is_missing(expected.back());
        }
        if (!any) {
            continue;
        }
        if (b >= back.row_count()) {
            fuzz::finding(QStringLiteral("row %1 did not come back").arg(r));
        }
        for (int c = 0; c < columns; ++c) {
            if (!(back.at(b, c) == expected[static_cast<size_t>(c)])) {
                fuzz::finding(QStringLiteral("row %1, column %2: written %3, expected %4, read %5")
                                  .arg(r)
                                  .arg(c + 1)
                                  .arg(shown(table.at(r, c)),
                                       shown(expected[static_cast<size_t>(c)]),
                                       shown(back.at(b, c))));
            }
        }
        ++b;
    }
    if (b != back.row_count()) {
        fuzz::finding(
            QStringLiteral("%1 rows came back, %2 were written").arg(back.row_count()).arg(b));
    }
    return 0;
}
