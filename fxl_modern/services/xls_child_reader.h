#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <QStringList>
#include <chrono>

namespace fxl::services {

// Reading old .xls workbooks in a child process. The .xls library reads out of bounds on
// some damaged files; in a child process such a crash costs only the child, and the window
// keeps everything the user has loaded. The child is fxl-cli with an internal command: it
// reads the workbook as read_result_workbook does and writes the table, or its reading error,
// to its standard output as a table stream (core/table_stream.h).

// The internal command that makes fxl-cli a reading child. It is not part of its usage.
inline constexpr char kXlsHelperCommand[] = "__read-xls";

// How long a reading may take before the child is stopped: far more than the largest .xls
// sheet needs, short enough that a hanging file does not leave the window frozen for long.
inline constexpr std::chrono::milliseconds kXlsTimeLimit{30000};

// fxl-cli beside the running program, else in the folder FXL_BIN_DIR names (the tests, whose
// programs lie elsewhere); empty when neither has it.
QString xls_helper_program();

// The saved evaluation in the .xls file: sheet "Gesamt", else the first sheet. Reading errors
// arrive as the in-process reader throws them (FileError, FormatError). A child that crashes,
// answers with anything but a table stream, or exceeds `time_limit` gives FormatError "Die
// Datei „…“ ist beschädigt und kann nicht gelesen werden."; a missing helper a FileError
// that says so.
core::DataTable read_xls_in_child(const QString& path,
                                  std::chrono::milliseconds time_limit = kXlsTimeLimit);

// The child's side: reads the file named by the one argument and writes the table stream to
// standard output. Returns the process exit status: 0 for a table, kXlsRefusedExit when the
// reader refused the file (the error is on standard output), 2 for wrong arguments.
inline constexpr int kXlsRefusedExit = 3;
int run_xls_helper(const QStringList& arguments);

} // namespace fxl::services
