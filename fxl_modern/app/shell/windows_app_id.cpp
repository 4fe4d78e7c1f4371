#include "fxl_modern/app/shell/windows_app_id.h"

#include "fxl_modern/app/shell/app_constants.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QString>
#include <string>
#include <windows.h>
#endif

namespace fxl::app {

void apply_windows_app_id() {
#ifdef Q_OS_WIN
    // Looked up at run time: older shells lack the function, and a missing id is harmless.
    using SetAppIdFn = HRESULT(WINAPI*)(PCWSTR);
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (shell == nullptr) {
        return;
    }
    auto fn = reinterpret_cast<SetAppIdFn>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (fn != nullptr) {
        const std::wstring id = QString::fromUtf8(WINDOWS_APP_ID).toStdWString();
        (void)fn(id.c_str());
    }
#endif
}

} // namespace fxl::app
