#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace fxl::test {

// Writes a zip archive with these entries (name, content), in this order, deflated. For
// hand-made workbook fixtures. Returns false when the archive cannot be written.
bool write_zip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries);

} // namespace fxl::test
