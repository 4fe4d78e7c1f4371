#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace fxl::core {

// Base of every failure our code raises. The message is a German sentence meant for the
// user; kind() is the class name that the failure report shows in front of it.
class FxlError : public std::runtime_error {
public:
    explicit FxlError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString& message() const noexcept { return message_; }
    virtual const char* kind() const noexcept { return "FxlError"; }

private:
    QString message_;
};

#define FXL_DECLARE_ERROR(Name, Base)                                                              \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* kind() const noexcept override { return #Name; }                               \
    };

// Input that cannot be used: empty tables, missing columns, incomplete mappings.
FXL_DECLARE_ERROR(DataError, FxlError)
// A required column is absent from a table.
FXL_DECLARE_ERROR(MissingColumnError, DataError)
// A file that cannot be read or written.
FXL_DECLARE_ERROR(FileError, FxlError)
// A file whose content cannot be parsed (CSV, workbook).
FXL_DECLARE_ERROR(FormatError, FileError)
// No writable output folder could be found.
FXL_DECLARE_ERROR(OutputFolderError, FileError)
// Writing a file was refused for lack of permission (a program holds it open).
FXL_DECLARE_ERROR(PermissionError, FileError)
// The PDF library reported a failure.
FXL_DECLARE_ERROR(PdfError, FxlError)
// A workbook could not be written: more than the format holds, or its parts failed.
FXL_DECLARE_ERROR(WorkbookError, FxlError)

#undef FXL_DECLARE_ERROR

// Kind name of any exception, for failure reports: ours give their class name, others a
// generic name that still ends in "Error".
const char* error_kind(const std::exception& e) noexcept;

// The message of any exception: ours give their German sentence, others their own text.
QString error_message(const std::exception& e);

} // namespace fxl::core
