/*
 * Maps an exception to a kind name and a text by its dynamic type: an FxlError answers for itself,
 * others get a fixed name and their what() text read as UTF-8.
 */
#include "fxl_modern/core/errors.h"

#include <new>

namespace fxl::core {

const char* error_kind(const std::exception& e) noexcept {
    if (auto* own = dynamic_cast<const FxlError*>(&e)) {
        return own->kind();
    }
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        return "MemoryError";
    }
    // Neither type derives from the other, so both are tested.
    if (dynamic_cast<const std::invalid_argument*>(&e) ||
        dynamic_cast<const std::domain_error*>(&e)) {
        return "ValueError";
    }
    if (dynamic_cast<const std::out_of_range*>(&e)) {
        return "IndexError";
    }
    return "RuntimeError";
}

QString error_message(const std::exception& e) {
    if (auto* own = dynamic_cast<const FxlError*>(&e)) {
        return own->message();
    }
    return QString::fromUtf8(e.what());
}

} // namespace fxl::core
