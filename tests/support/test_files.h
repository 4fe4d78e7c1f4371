#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace fxl::test {

// Writes bytes to dir/name (creating folders) and returns the full path; throws when the
// file cannot be written.
QString write_file(const QString& dir, const QString& name, const QByteArray& bytes);

// The file's bytes, or an empty array when it cannot be read.
QByteArray read_file(const QString& path);

// Runs `run` and gives the German message of the FxlError it throws (and its kind, when asked),
// or "<no error>" when it throws none.
QString error_message(const std::function<void()>& run, QString* kind = nullptr);

} // namespace fxl::test
