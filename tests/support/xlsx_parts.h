#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace fxl::test {

// The files of a zip archive as a reader of the format finds them: opened with libzip's
// consistency check of the whole archive (ZIP_CHECKCONS), each file inflated and its CRC
// checked. `error` names what is damaged; the files are in archive order.
struct ZipParts {
    std::vector<std::pair<QString, QByteArray>> files;
    QString error;
};
ZipParts read_zip_parts(const QByteArray& archive);

// The first difference of two archives' files (names and order, then bytes, with the bytes
// around it), or an empty text when every file is the same.
QString zip_parts_difference(const ZipParts& a, const ZipParts& b);

} // namespace fxl::test
