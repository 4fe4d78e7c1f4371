/*
 * Holds the German help texts of fxl-cli, one for the program and one for each of its three
 * commands. The functions take nothing, share no state and return fixed texts, so they can be
 * called in any order. command_qr prints its text through print_out and returns kExitOk when
 * parse_arguments returns false. It gives its parser no option descriptions, so a changed option
 * or default has to be carried over into these texts by hand.
 */
#include "fxl_modern/cli/commands.h"

namespace fxl::cli {

// The promise about the output streams is one that scripts build on: command_qr prints only the
// written paths on standard output and sends its counts through print_err, so a new message must
// not go to standard output.
QString usage_overview() {
    // Adjacent literals join into one text, and a line ends only at \n: "Fortschritt " and "und
    // Fehler" print on one line, which is why the first piece ends in a blank. The longest
    // command, certificates, sets the column of the descriptions with one blank after it; a longer
    // name would shift all three.
    return QStringLiteral(
        "fxl-cli – FXL Auswertung ohne Fenster\n"
        "\n"
        "Aufruf:\n"
        "  fxl-cli evaluate     Ergebnis-Exporte auswerten und die Excel-Datei schreiben,\n"
        "                       mit --check nur die Datenlage prüfen\n"
        "  fxl-cli qr           QR-Karten aus Schülerlisten erzeugen\n"
        "  fxl-cli certificates Urkunden-Druck-PDFs aus einer Auswertung erzeugen\n"
        "\n"
        "Hilfe zu einem Befehl: fxl-cli <Befehl> --help\n"
        "Version: fxl-cli --version\n"
        "Geschriebene Dateien stehen auf der Standardausgabe (eine je Zeile), Fortschritt "
        "und Fehler auf der Standardfehlerausgabe.\n"
        "Rückgabewerte: 0 erfolgreich, 1 Fehler, 2 falscher Aufruf.");
}

QString usage_evaluate() {
    // Descriptions start after 25 characters. An option too long for that, such as --age-reference
    // JJJJ-MM-TT, has its description on the next line, indented by 25 blanks. <Jahr> is printed
    // as it stands; nothing is filled in here.
    return QStringLiteral(
        "Aufruf: fxl-cli evaluate [Optionen] DATEI.csv...\n"
        "\n"
        "Wertet einen oder mehrere Ergebnis-Exporte aus und schreibt die Excel-Datei; mit\n"
        "--check zeigt der Befehl nur, was die Auswertung nicht verwenden konnte und wer\n"
        "fehlt.\n"
        "\n"
        "Optionen:\n"
        "  --basis Klasse|Klassenstufe|Jahrgang|Alter\n"
        "                         Wertungsbasis (Standard: Klasse)\n"
        "  --group W1,W2[,...]    Werte der Basis zu einer Gruppe zusammenfassen, z. B. 5,6;\n"
        "                         mehrfach möglich\n"
        "  --age-reference JJJJ-MM-TT\n"
        "                         Stichtag für die Basis Alter (Standard: heute)\n"
        "  --together             Mädchen und Jungen gemeinsam werten\n"
        "  --class-sheets         bei Klassenstufe zusätzliche Klassenblätter\n"
        "  --csv                  zusätzlich die Gesamt-CSV schreiben\n"
        "  --compact-pdf          zusätzlich die kompakte Ergebnis-PDF schreiben\n"
        "  --out DATEI.xlsx       Excel-Datei (Standard: fxl_auswertung_<Jahr>.xlsx in "
        "Dokumente)\n"
        "  --check                nur die Datenlage prüfen, ohne eine Auswertung zu schreiben:\n"
        "                         je Art von Hinweis eine Zeile mit der Anzahl, darunter die\n"
        "                         Schüler (übersprungene Zeilen, nicht lesbare und fehlende\n"
        "                         Ergebnisse, fehlende Angaben, mögliche Doppelungen)\n"
        "  --check-csv DATEI.csv  die Hinweise zur Datenlage als CSV schreiben, mit --check\n"
        "                         oder neben der Auswertung\n"
        "  --roster LISTE.csv     Schülerliste zum Abgleich: wer auf der Liste steht und kein\n"
        "                         Ergebnis hat, und umgekehrt; mehrfach möglich, nur mit\n"
        "                         --check oder --check-csv; Spalten wie bei qr ohne --map\n"
        "  -h, --help             diese Hilfe");
}

// The five field names also stand in the error text of apply_overrides, so the two lists must
// agree. Field names match in any case, and a column may be named as the list writes it: with the
// headers Vorname and First Name, --map vorname=First Name selects Vorname_2.
QString usage_qr() {
    // The 6 repeats the default of per_page_opt. For --out command_qr has no default and passes on
    // an empty path, so the name printed here must match what the export makes of one.
    return QStringLiteral(
        "Aufruf: fxl-cli qr [Optionen] DATEI.csv...\n"
        "\n"
        "Erzeugt die QR-Karten-PDF und die Payload-CSV aus Schülerlisten.\n"
        "\n"
        "Optionen:\n"
        "  --per-page 6|12        Karten pro A4-Seite (Standard: 6)\n"
        "  --no-cut-guides        keine Schnittlinien\n"
        "  --split-by-class       zusätzlich eine PDF je Klasse\n"
        "  --map FELD=SPALTE      Zuordnung eines Feldes (Vorname, Nachname, Klasse, "
        "Geschlecht,\n"
        "                         Geburtstag) zu einer Spalte der Schülerliste; mehrfach "
        "möglich;\n"
        "                         ohne Angabe gilt die automatische Zuordnung der ersten Liste\n"
        "  --out DATEI.pdf        QR-PDF (Standard: fxl_qr_codes.pdf in Dokumente)\n"
        "  -h, --help             diese Hilfe");
}

// The short kinds are the texts of certificate_kind_key, and the file endings are those of
// certificate_kind_slug after an underscore. Alle is no kind: read_certificate_kind finds none of
// its words in it and returns nullopt.
QString usage_certificates() {
    // Both offsets of the Ehrenurkunde follow the reading direction, which lies a quarter turn
    // clockwise on the upright sheet: right becomes down (--offset-x) and up becomes right
    // (--offset-y). A change to one sentence has to keep this turn in the other.
    return QStringLiteral(
        "Aufruf: fxl-cli certificates [Optionen] QUELLE.xlsx|QUELLE.csv\n"
        "\n"
        "Erzeugt die Druck-PDFs für die Urkunden-Vordrucke aus einer Auswertung.\n"
        "\n"
        "Optionen:\n"
        "  --kind Alle|Ehrenurkunde|Siegerurkunde|Teilnahmeurkunde\n"
        "                         welche Urkunden (Standard: Alle, eine PDF je Art); auch kurz\n"
        "                         ehren, sieger, teilnahme, in beliebiger Schreibung\n"
        "  --organizer TEXT       Veranstalter auf den A5-Urkunden\n"
        "  --offset-x MM          Korrektur in Millimetern (-30 bis 30, mehr wird begrenzt).\n"
        "                         Positiv verschiebt den Druck auf den A5-Vordrucken nach\n"
        "                         rechts, auf der Ehrenurkunde (A4, quer bedruckt) in\n"
        "                         Leserichtung nach rechts, also auf dem hochkant eingelegten\n"
        "                         Blatt nach unten\n"
        "  --offset-y MM          Korrektur in Millimetern (-30 bis 30, mehr wird begrenzt).\n"
        "                         Positiv verschiebt den Druck auf den A5-Vordrucken nach oben,\n"
        "                         auf der Ehrenurkunde (A4, quer bedruckt) nach oben, also auf\n"
        "                         dem hochkant eingelegten Blatt nach rechts\n"
        "  --test-page            jeder PDF eine Kalibrier-Testseite voranstellen\n"
        "  --order platz|klasse|name\n"
        "                         Reihenfolge der Urkunden in jeder PDF: platz wie die\n"
        "                         Auswertung (Standard), klasse nach Klasse, dann Platz,\n"
        "                         name nach Klasse, dann Nachname und Vorname\n"
        "  --out DATEI.pdf        Druck-PDF, ohne Endung mit .pdf (Standard:\n"
        "                         fxl_urkunden_druck.pdf in Dokumente); bei mehreren Arten\n"
        "                         je Art eine PDF mit angehängtem _ehrenurkunde,\n"
        "                         _siegerurkunde oder _teilnahmeurkunde\n"
        "  -h, --help             diese Hilfe");
}

} // namespace fxl::cli
