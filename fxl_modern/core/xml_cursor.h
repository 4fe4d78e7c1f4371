#pragma once

#include <QByteArray>
#include <QSet>
#include <string>
#include <string_view>
#include <vector>

namespace fxl::core {

// Reading XML markup and text straight from its bytes, checking as it goes: the quick way to
// the cells of a worksheet (xlsx_sheet_scanner.h). It takes elements and attributes, text with
// the five predefined entities and character references, and names of ASCII letters, digits
// and "_-." with no prefix or one of the prefixes it is given; every function gives false for
// anything else (comments, CDATA, declarations, markup that is not well formed).

// An attribute of a start tag as written.
struct Attribute {
    std::string_view name; // qualified
    std::string_view raw;  // the value as written, between the quotes
};

// A start tag as read.
struct Tag {
    std::string_view name; // qualified
    std::string_view local;
    bool empty = false; // <name/>
    std::vector<Attribute> attributes;

    // The attribute of that qualified name, or none.
    const Attribute* attribute(std::string_view qualified) const;
};

// A position in a stretch of XML.
class XmlCursor {
public:
    XmlCursor(const char* begin, const char* end, const QSet<QByteArray>& prefixes)
        : p_(begin)
        , end_(end)
        , prefixes_(prefixes) {}

    bool at_end() const { return p_ >= end_; }

    const char* position() const { return p_; }

    enum class Markup {
        Start,
        End,
        Other
    }

    ;

    // What the markup at the cursor (on a "<") is.
    Markup markup() const;

    // Text up to the next "<" or the end: entities and character references decoded, line ends
    // as line feeds, appended to `out` where given.
    bool text(std::string* out);

    // A start tag, the cursor on its "<".
    bool start_tag(Tag& tag);

    // The end tag of the element `name`, the cursor on its "</".
    bool end_tag(std::string_view name);

    // An attribute's value as the reader gives it: references decoded, tabs and line ends as
    // blanks, appended to `out` where given.
    static bool attribute_text(std::string_view raw, std::string* out);

private:
    void skip_spaces();

    // A name of letters, digits, "_", "-" and ".", perhaps with a declared prefix.
    bool qualified_name(std::string_view& name, std::string_view& local, bool attribute);

    // An entity or character reference, the cursor on its "&".
    bool reference(std::string* out);

    const char* p_;

    const char* end_;

    const QSet<QByteArray>& prefixes_;
};

// Whether the bytes are valid UTF-8 of characters XML may hold in text (not U+FFFE, U+FFFF).
bool is_xml_utf8(std::string_view bytes);

} // namespace fxl::core
