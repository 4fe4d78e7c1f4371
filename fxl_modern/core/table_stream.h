#pragma once

#include "fxl_modern/core/data_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <variant>

namespace fxl::core {

// A table, or a reading error, as bytes that one process hands to another through a pipe:
// the .xls reader runs in a child process and answers this way.
//
// A table, UTF-8, every line ending in a line feed:
//     FXL-TABLE 1
//     <columns> <rows>                  decimal numbers
//     one line per column: "W" (whole numbers) or "R" (real numbers), then its name
//     the cells, column after column, one line each:
//         "-"          a missing cell
//         "N<number>"  a number, in the shortest decimal form that reads back to the same
//                      value ("inf", "-inf" and "nan" included)
//         "T<text>"    a text
//     END
// An error:
//     FXL-ERROR 1
//     <kind>                            the error's class name, such as FormatError
//     <message>
//     END
// In names, texts and messages a backslash is written "\\", a line feed "\n" and a carriage
// return "\r"; no other character is changed.

struct StreamedError {
    QString kind;
    QString message;
};

QByteArray encode_table_stream(const DataTable& table);
QByteArray encode_error_stream(const QString& kind, const QString& message);

// The table or error the bytes hold. Bytes that do not follow the format exactly (cut short,
// miscounted, anything after END) throw FormatError; no input makes this crash or allocate
// more than the bytes can describe.
std::variant<DataTable, StreamedError> decode_stream(QByteArrayView bytes);

} // namespace fxl::core
