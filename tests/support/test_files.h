#pragma once

#include <QByteArray>
#include <QString>

namespace fxl::test {

// Writes bytes to dir/name (creating folders) and returns the full path; throws when the
// file cannot be written.
QString write_file(const QString& dir, const QString& name, const QByteArray& bytes);

// The file's bytes, or an empty array when it cannot be read.
QByteArray read_file(const QString& path);

} // namespace fxl::test
