#pragma once

#include "fxl_modern/services/progress.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace fxl::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A command line that cannot be understood; the message is German.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// One line on standard output (written files) or standard error (progress, messages).
void print_out(const QString& line);
void print_err(const QString& text);

// Progress texts go to standard error as they come.
services::ProgressFn progress_to_stderr();

// Parses the arguments after the command name; unknown options and missing values become a
// UsageError. Returns false when help was asked for.
bool parse_arguments(QCommandLineParser& parser, const QStringList& arguments);

// A millimetre offset as the calibration input takes it: decimal comma or point, clamped to
// -30 … 30 (saying so on standard error) and rounded to one decimal. Anything else is a
// UsageError naming the option.
double parse_offset_mm(const QString& text, const QString& option);

// Each notice of a service as "Hinweis: …" on standard error.
void print_notices(const QStringList& notices);

// Paths of written files, one per line, in the platform's notation.
void print_paths(const QStringList& paths);

// Keeps a value alive until the process ends, without ever destroying it. The command ends
// right after its files are written; handing the tens of millions of cells of a large
// evaluation back one by one would make the teacher wait for nothing (half a second for
// 100,000 students), while the system takes the memory back at once.
void keep_until_exit(std::shared_ptr<const void> value);

} // namespace fxl::cli
