# What `cmake --install` puts where.
#
# Linux (and every system but Windows), below the prefix:
#   bin/fxl-auswertung, bin/fxl-cli
#   share/fxl-auswertung/            the resource files: the icons and assets/
#   share/applications/fxl-auswertung.desktop
#   share/icons/hicolor/<size>/apps/fxl-auswertung.png
#   share/doc/fxl-auswertung/        README and licence
# Windows: the programs and the resource files side by side in the prefix, where the resource
# lookup looks first (the Qt libraries join them through windeployqt).

include(GNUInstallDirs)

set(FXL_RESOURCE_FILES fxl_icon.ico app_icon.icns)
list(TRANSFORM FXL_RESOURCE_FILES PREPEND ${PROJECT_SOURCE_DIR}/)

if(WIN32)
    set(FXL_INSTALL_BIN_DIR .)
    set(FXL_INSTALL_RESOURCE_DIR .)
    set(FXL_INSTALL_DOC_DIR .)
else()
    set(FXL_INSTALL_BIN_DIR ${CMAKE_INSTALL_BINDIR})
    set(FXL_INSTALL_RESOURCE_DIR ${CMAKE_INSTALL_DATADIR}/fxl-auswertung)
    set(FXL_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/fxl-auswertung)
endif()

# The installed program finds its resource folder relative to its own folder.
file(RELATIVE_PATH FXL_RESOURCE_DIR_FROM_BIN
    /prefix/${FXL_INSTALL_BIN_DIR} /prefix/${FXL_INSTALL_RESOURCE_DIR})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/fxl_modern/app/look/resources.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/fxl_modern/app
    APPEND PROPERTY COMPILE_DEFINITIONS FXL_INSTALLED_RESOURCE_DIR="${FXL_RESOURCE_DIR_FROM_BIN}")

install(TARGETS fxl-auswertung fxl-cli RUNTIME DESTINATION ${FXL_INSTALL_BIN_DIR})

# Whatever assets/ holds, and the icons beside it; files that do not exist yet are skipped.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${FXL_INSTALL_RESOURCE_DIR}/assets
    OPTIONAL)
install(FILES ${FXL_RESOURCE_FILES} DESTINATION ${FXL_INSTALL_RESOURCE_DIR} OPTIONAL)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${FXL_INSTALL_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${FXL_INSTALL_DOC_DIR} OPTIONAL)
# the README's pictures, under the relative path it links them by
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots/
    DESTINATION ${FXL_INSTALL_DOC_DIR}/docs/screenshots OPTIONAL)

if(NOT WIN32 AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/fxl-auswertung.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # The menu icon under its size, read from the PNG header (width and height at bytes 16-23).
    set(FXL_ICON_PNG ${PROJECT_SOURCE_DIR}/assets/app_icon.png)
    set(FXL_ICON_SIZE 256x256)
    if(EXISTS ${FXL_ICON_PNG})
        file(READ ${FXL_ICON_PNG} FXL_ICON_HEADER OFFSET 16 LIMIT 8 HEX)
        string(SUBSTRING "${FXL_ICON_HEADER}" 0 8 FXL_ICON_WIDTH_HEX)
        string(SUBSTRING "${FXL_ICON_HEADER}" 8 8 FXL_ICON_HEIGHT_HEX)
        math(EXPR FXL_ICON_WIDTH "0x${FXL_ICON_WIDTH_HEX}")
        math(EXPR FXL_ICON_HEIGHT "0x${FXL_ICON_HEIGHT_HEX}")
        set(FXL_ICON_SIZE ${FXL_ICON_WIDTH}x${FXL_ICON_HEIGHT})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FXL_ICON_PNG})
    endif()
    install(FILES ${FXL_ICON_PNG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${FXL_ICON_SIZE}/apps
        RENAME fxl-auswertung.png OPTIONAL)
endif()
