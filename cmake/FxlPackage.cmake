# The Debian package, built by scripts/package.sh (cpack -G DEB): fxl-auswertung_<version>_<arch>.deb
# with the run-time dependencies that dpkg-shlibdeps finds in the programs.

set(CPACK_PACKAGE_NAME fxl-auswertung)
set(CPACK_PACKAGE_VENDOR "FXL Auswertung")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Sportfest-Auswertung für Schulen / school sports day evaluation")
set(CPACK_PACKAGE_CONTACT "FXL Auswertung <fxl-auswertung@example.org>"
    CACHE STRING "Maintainer of the package (name <e-mail>)")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME fxl-auswertung)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the SVG image and icon plugins, and a
# font for the window. Qt PDF draws the print preview and the pages sent to a printer; it is
# named as well, so that the package says what the printing needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libqt6pdf6, fonts-dejavu-core | fonts-liberation2")
# Qt's German texts (file dialogs, standard buttons), which the window loads when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The long description below the summary; CPack indents it and marks the empty line.
set(CPACK_PACKAGE_DESCRIPTION "FXL Auswertung hilft Lehrkräften beim Sportfest der Schule: QR-Karten aus
Schülerlisten drucken, die Ergebnis-Exporte der Erfassungs-App auswerten
(Ränge je Disziplin, Platz, Urkundenart), die Auswertung als Excel-Mappe,
CSV und PDF-Liste schreiben und Namen und Punkte auf Urkunden-Vordrucke
drucken. Enthält das Fenster fxl-auswertung und das Kommandozeilenprogramm
fxl-cli.

FXL Auswertung helps teachers with the school sports day: print QR cards from
student lists, evaluate the results exports of the recording app, write the
evaluation as a workbook, CSV and PDF list, and print names and points onto
pre-printed certificate forms. The interface is German.")

include(CPack)
