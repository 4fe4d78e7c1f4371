#include "fxl_modern/app/shell/release_in_background.h"

#include <QThreadPool>
#include <memory>
#include <utility>

namespace fxl::app {

namespace {

// Below this many cells a table is let go of where it is: a pool task would cost more.
constexpr long long kCellsWorthAThread = 200000;

template <typename Table>
void release(Table old) {
    auto doomed = std::make_shared<Table>(std::move(old));
    QThreadPool::globalInstance()->start([doomed]() mutable { doomed.reset(); });
}

long long cells_of(const core::DataTable& table) {
    return static_cast<long long>(table.row_count()) * table.column_count();
}

} // namespace

void replace_in_background(core::DataTable& held, core::DataTable next) {
    core::DataTable old = std::exchange(held, std::move(next));
    if (cells_of(old) >= kCellsWorthAThread) {
        release(std::move(old));
    }
}

void replace_in_background(std::optional<core::DataTable>& held,
                           std::optional<core::DataTable> next) {
    std::optional<core::DataTable> old = std::exchange(held, std::move(next));
    if (old && cells_of(*old) >= kCellsWorthAThread) {
        release(std::move(*old));
    }
}

} // namespace fxl::app
