#pragma once

#include <QMainWindow>

namespace fxl::app {

inline constexpr const char* APP_TITLE = "FXL Auswertung – Modern Desktop";

// The one window of the program; it owns all working state while it is open.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace fxl::app
