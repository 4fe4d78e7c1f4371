#pragma once

// What every harness asserts: a reader of outside bytes ends in a result or in one of our
// errors, of a concrete kind and with a German message, never in a crash, a hang, a foreign
// exception or a table that breaks its own rules.

#include "fxl_modern/core/data_table.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace fxl::fuzz {

// Sets up what Qt needs (an application object for child processes) and the harness's own
// temporary folder. Called from LLVMFuzzerInitialize.
void initialize(int* argc, char*** argv);

// Writes the bytes to a file of that name in the harness's folder and gives its path.
QString write_input(const QString& name, const QByteArray& bytes);

// The input as bytes (a deep copy: the harness may keep it).
inline QByteArray bytes_of(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Runs `work`. Returns true when it returned, false when it threw one of our errors with a
// concrete kind and a non-empty message. Anything else is reported and aborts the run.
bool ends_well(const std::function<void()>& work);

// Reports a broken expectation and aborts the run, so that libFuzzer keeps the input.
[[noreturn]] void finding(const QString& what);

// Every column holds one cell per row.
void check_table(const core::DataTable& table);

// Builds a workbook from parts: the input split at "\n#PART " lines, each part a name line and
// its content; without any such line, the standard parts of tests/fixtures/xlsx_parts hold
// the input as the first worksheet. Gives the path of the written archive.
QString write_workbook_from_parts(const QString& name, const QByteArray& bytes);

} // namespace fxl::fuzz
