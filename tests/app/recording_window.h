#pragma once

#include "app/recording_hooks.h"

#include "fxl_modern/app/pages/certificate_page.h"
#include "fxl_modern/app/pages/evaluation_page.h"
#include "fxl_modern/app/pages/qr_page.h"
#include "fxl_modern/app/shell/main_window.h"

#include <QLabel>
#include <QSemaphore>
#include <QString>
#include <QTest>
#include <atomic>

// A main window whose message boxes and file dialogs are answered by the test.
class RecordingWindow : public Recording<fxl::app::MainWindow> {
public:
    using fxl::app::MainWindow::dragEnterEvent;
    using fxl::app::MainWindow::dropEvent;

    // The status line as the person reads it.
    QString status() const { return status_label->text(); }

    // The pages, as the person sees them in the window.
    fxl::app::QrPage& qr = qr_page();
    fxl::app::EvaluationPage& evaluation = evaluation_page();
    fxl::app::CertificatePage& certificate = certificate_page();
};

// Waits until the window's background task, and any read queued behind it, has ended, as the
// person waits for the busy sign in the status bar to go.
inline void wait_until_idle(const fxl::app::MainWindow& window, int timeout_ms = 20000) {
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, timeout_ms);
}

// A window (RecordingWindow or a test's own kind of it) whose task stops at its first progress
// text until the test lets it go on: `reached` is released there, `go` lets it pass.
template <typename Window = RecordingWindow>
class Gated : public Window {
public:
    mutable QSemaphore reached;
    mutable QSemaphore go;

    fxl::services::ProgressFn _progress_callback() const override {
        return [this, base = Window::_progress_callback()](const QString& text) {
            base(text);
            if (!passed_.exchange(true)) {
                reached.release();
                go.acquire();
            }
        };
    }

private:
    mutable std::atomic<bool> passed_{false};
};
