#pragma once

namespace fxl::app {

// Fixed stack indexes of the four pages.
enum class Page : int { Dashboard = 0, Qr = 1, Evaluation = 2, Certificate = 3 };

inline constexpr int page_index(Page page) {
    return static_cast<int>(page);
}

} // namespace fxl::app
