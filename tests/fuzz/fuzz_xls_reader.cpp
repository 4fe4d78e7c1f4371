// Any bytes as an old .xls workbook, read as the program reads it: in a child process, so that
// the library's crashes on damaged files end as a message. The child is the fxl-cli built
// beside this harness.
#include "fuzz_support.h"

#include "fxl_modern/services/certificate_source.h"
#include "fxl_modern/services/xls_child_reader.h"

using namespace fxl;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    if (services::xls_helper_program().isEmpty()) {
        fuzz::finding(QStringLiteral("fxl-cli is not beside the harness"));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::write_input(QStringLiteral("alt.xls"), fuzz::bytes_of(data, size));
    fuzz::ends_well([&] { fuzz::check_table(services::_read_certificate_source(path)); });
    return 0;
}
