/*
 * Produces the fixed and the sheet-dependent XML parts that surround the worksheets in an .xlsx
 * package. Each function builds one part as a UTF-8 string from constant text and a few inserted
 * values, and keeps no state. The parts refer to each other by file name, relationship number and
 * sheet order, so the sheet count, the list of names and the shared-strings flag have to be the
 * same in all calls for one workbook.
 */
#include "fxl_modern/services/xlsx_package_parts.h"

#include "fxl_modern/services/xlsx_xml.h"

namespace fxl::services::xlsx {

namespace {

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Serves twice: as the start of relationship types and as the namespace of the r:id attributes in
// the workbook part.
constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kSpreadsheetTypes =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.";

void append(std::string& out, std::string_view text) {
    out.append(text.data(), text.size());
}

// The content type is joined from two pieces, since many parts share the same beginning. The part
// name must be absolute in the package, with a leading slash.
void append_override(std::string& out, std::string_view part, std::string_view type_start,
                     std::string_view type) {
    append(out, "<Override PartName=\"");
    append(out, part);
    append(out, "\" ContentType=\"");
    append(out, type_start);
    append(out, type);
    append(out, "\"/>");
}

// Only for types under kOfficeRelationships; the type is added after a slash, so "theme" becomes
// the address ending in "/relationships/theme". Target is inserted without escaping and therefore
// has to be plain XML text already.
void append_relationship(std::string& out, int id, std::string_view type, std::string_view target) {
    append(out, "<Relationship Id=\"rId");
    append_unsigned(out, static_cast<unsigned>(id));
    append(out, "\" Type=\"");
    append(out, kOfficeRelationships);
    append(out, "/");
    append(out, type);
    append(out, "\" Target=\"");
    append(out, target);
    append(out, "\"/>");
}

// Relative to the folder xl, with numbers from 1: sheet 1 gives "worksheets/sheet1.xml".
// Relationships of the workbook use it as it is, while the content types put "/xl/" in front.
std::string sheet_file(int number) {
    return "worksheets/sheet" + std::to_string(number) + ".xml";
}

} // namespace

// Declares the type of each part in the package. The default for "xml" is only the generic type,
// so each special part needs its own override; a part added to the package needs one here as well.
std::string content_types_xml(int sheet_count, bool shared_strings) {
    std::string out(kDeclaration);
    append(out, "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    append_override(out, "/docProps/app.xml", "application/vnd.openxmlformats-officedocument.",
                    "extended-properties+xml");
    append_override(out, "/docProps/core.xml", "application/vnd.openxmlformats-package.",
                    "core-properties+xml");
    append_override(out, "/xl/styles.xml", kSpreadsheetTypes, "styles+xml");
    append_override(out, "/xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.",
                    "theme+xml");
    append_override(out, "/xl/workbook.xml", kSpreadsheetTypes, "sheet.main+xml");
    for (int s = 1; s <= sheet_count; ++s) {
        append_override(out, "/xl/" + sheet_file(s), kSpreadsheetTypes, "worksheet+xml");
    }
    // The entry may only appear if the part is in the package, and workbook_relationships_xml must
    // get the same flag.
    if (shared_strings) {
        append_override(out, "/xl/sharedStrings.xml", kSpreadsheetTypes, "sharedStrings+xml");
    }
    append(out, "</Types>");
    return out;
}

// The entry point of the package: a reader starts here to find the workbook and the two property
// parts. Targets are relative to the package root.
std::string package_relationships_xml() {
    std::string out(kDeclaration);
    append(out, "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    append_relationship(out, 1, "officeDocument", "xl/workbook.xml");
    // Written out by hand because this type lies under the package namespace and not under the
    // prefix append_relationship inserts.
    append(out, "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                "core-properties\" Target=\"docProps/core.xml\"/>");
    append_relationship(out, 3, "extended-properties", "docProps/app.xml");
    append(out, "</Relationships>");
    return out;
}

// Sheets come first so that sheet s has the id rId followed by s, which is what workbook_xml
// refers to. The other parts take the numbers after them: with three sheets, the theme is rId4,
// the styles rId5 and the shared strings rId6.
std::string workbook_relationships_xml(int sheet_count, bool shared_strings) {
    std::string out(kDeclaration);
    append(out, "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (int s = 1; s <= sheet_count; ++s) {
        append_relationship(out, s, "worksheet", sheet_file(s));
    }
    append_relationship(out, sheet_count + 1, "theme", "theme/theme1.xml");
    append_relationship(out, sheet_count + 2, "styles", "styles.xml");
    if (shared_strings) {
        append_relationship(out, sheet_count + 3, "sharedStrings", "sharedStrings.xml");
    }
    append(out, "</Relationships>");
    return out;
}

// The order of the names is the order of the tabs. The names are written as given apart from
// escaping, so they must already be valid and unique, as SheetNames::add makes them.
std::string workbook_xml(const QStringList& sheet_names) {
    std::string out(kDeclaration);
    append(out, "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"");
    append(out, kOfficeRelationships);
    append(out, "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" "
                "rupBuild=\"4505\"/><workbookPr defaultThemeVersion=\"124226\"/><bookViews>"
                "<workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" "
                "windowHeight=\"9660\"/></bookViews><sheets>");
    for (qsizetype s = 0; s < sheet_names.size(); ++s) {
        append(out, "<sheet name=\"");
        // The name stands between quotation marks here, hence the attribute form of escaping;
        // app_properties_xml writes the same name as element text.
        append_escaped_attribute(out, sheet_names[s]);
        append(out, "\" sheetId=\"");
        // The index starts at 0, while sheet ids and relationship ids start at 1: the first name
        // gets sheetId 1 and rId1, and so belongs to sheet1.xml.
        append_unsigned(out, static_cast<unsigned long long>(s + 1));
        append(out, "\" r:id=\"rId");
        append_unsigned(out, static_cast<unsigned long long>(s + 1));
        append(out, "\"/>");
    }
    // fullCalcOnLoad makes the spreadsheet program compute all formulas when it opens the file.
    append(out, "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
    return out;
}

// The sheet count is written twice, as the number beside the heading "Worksheets" and as the size
// of the list of titles. Both must equal the number of names that follow; the outer vector of size
// 2 is just the heading and its number.
std::string app_properties_xml(const QStringList& sheet_names) {
    std::string out(kDeclaration);
    const std::string count = std::to_string(sheet_names.size());
    append(out, "<Properties "
                "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-"
                "properties\" "
                "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "docPropsVTypes\"><Application>Microsoft Excel</Application><DocSecurity>0"
                "</DocSecurity><ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" "
                "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
                "<vt:variant><vt:i4>");
    append(out, count);
    append(out, "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts>"
                "<vt:vector size=\"");
    append(out, count);
    append(out, "\" baseType=\"lpstr\">");
    for (const QString& name : sheet_names) {
        append(out, "<vt:lpstr>");
        append_escaped(out, name);
        append(out, "</vt:lpstr>");
    }
    append(out, "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false"
                "</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false"
                "</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>");
    return out;
}

std::string core_properties_xml(const QDateTime& created) {
    // The conversion to UTC must come before formatting, because the final Z is literal text that
    // claims UTC: 14:30 at two hours ahead of UTC becomes 12:30:00Z.
    const std::string stamp =
        created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    std::string out(kDeclaration);
    append(out, "<cp:coreProperties "
                "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-"
                "properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>"
                "</dc:creator><cp:lastModifiedBy></cp:lastModifiedBy><dcterms:created "
                "xsi:type=\"dcterms:W3CDTF\">");
    append(out, stamp);
    append(out, "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">");
    // Creation and last change carry the same time, as the file is written in one go.
    append(out, stamp);
    append(out, "</dcterms:modified></cp:coreProperties>");
    return out;
}

// Cells select a format by its position in cellXfs: 0 is plain, 1 is bold with thin borders,
// centred and aligned to the top. The fontId and borderId values are positions in the lists above
// in the same way, so new entries belong at the end of a list, with its count raised. Spreadsheet
// programs reserve the first two fills for "none" and "gray125", so both stay although the formats
// use only the first. Colours and font scheme refer to the theme part.
std::string styles_xml() {
    std::string out(kDeclaration);
    append(out,
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name "
           "val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font><font><b/><sz "
           "val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme "
           "val=\"minor\"/></font></fonts><fills count=\"2\"><fill><patternFill "
           "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
           "</fills><borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/>"
           "</border><border><left style=\"thin\"><color auto=\"1\"/></left><right "
           "style=\"thin\"><color auto=\"1\"/></right><top style=\"thin\"><color "
           "auto=\"1\"/></top><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/>"
           "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
           "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf "
           "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf "
           "numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
           "applyFont=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment "
           "horizontal=\"center\" vertical=\"top\"/></xf></cellXfs><cellStyles "
           "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
           "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
    return out;
}

} // namespace fxl::services::xlsx
