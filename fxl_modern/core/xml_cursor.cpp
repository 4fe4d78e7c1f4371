/*
 * Walks a stretch of XML with one pointer that moves forward through the bytes, checking the
 * grammar as it reads and handing back names and raw values as views into those bytes. The tag
 * readers expect the cursor on a "<" and step over it unchecked, so the kind of markup has to be
 * settled first. They build on shared helpers for names and blanks, while text and attribute
 * values share one decoder for references. After a false the pointer may stand in the middle of a
 * construct, so reading can't go on from there. Bytes from 0x80 up pass through text as they are,
 * which relies on an earlier UTF-8 check.
 */
#include "fxl_modern/core/xml_cursor.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace fxl::core {

namespace {

// The ASCII bytes a name may begin with (1) and go on with (2).
constexpr std::array<unsigned char, 256> kNameBytes = [] {
    // Bytes from 0x80 up keep the value 0, so a name stops at them and qualified_name can refuse
    // it.
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            table[static_cast<size_t>(c)] = 1 | 2;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            // These may follow but not begin a name: "r1" passes, "1r" does not.
            table[static_cast<size_t>(c)] = 2;
        }
    }
    return table;
}();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise be a negative index.
bool is_name_start(char c) {
    return (kNameBytes[static_cast<unsigned char>(c)] & 1) != 0;
}

bool is_name_char(char c) {
    return (kNameBytes[static_cast<unsigned char>(c)] & 2) != 0;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character XML 1.0 allows.
bool is_xml_char(char32_t c) {
    // Left out are the other control characters, the surrogates, U+FFFE and U+FFFF, so reference()
    // refuses "&#0;" and "&#xD800;".
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four bits, then six and six: U+20AC becomes E2 82 AC. The range is not checked here;
        // reference() has done so with is_xml_char.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// Compares the name as written, prefix included. The pointer goes into the tag's vector, so it
// holds only until the tag is read into again.
const Attribute* Tag::attribute(std::string_view qualified) const {
    for (const Attribute& a : attributes) {
        if (a.name == qualified) {
            return &a;
        }
    }
    return nullptr;
}

// A "<" as the last byte gives Other, as do "<!" and "<?", which the tag readers don't take.
XmlCursor::Markup XmlCursor::markup() const {
    if (p_ + 1 >= end_) {
        return Markup::Other;
    }
    if (p_[1] == '/') {
        return Markup::End;
    }
    return is_name_start(p_[1]) ? Markup::Start : Markup::Other;
}

// Appends piece by piece, so after a false `out` may already hold the text before the fault.
// Standing on a "<" or at the end gives true and adds nothing.
bool XmlCursor::text(std::string* out) {
    while (p_ < end_ && *p_ != '<') {
        const char ch = *p_;
        if (ch == '&') {
            if (!reference(out)) {
                return false;
            }
        } else if (ch == '\r') {
            // XML counts both CR LF and a lone CR as one line end, so either adds a single line
            // feed.
            ++p_;
            if (p_ < end_ && *p_ == '\n') {
                ++p_;
            }
            if (out != nullptr) {
                out->push_back('\n');
            }
        } else if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n') {
            return false;
        } else if (ch == ']' && end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>') {
            return false;
        } else {
            // a run of plain bytes at once
            const char* run = p_;
            while (p_ < end_ && *p_ != '<' && *p_ != '&' && *p_ != '\r' && *p_ != ']' &&
                   (static_cast<unsigned char>(*p_) >= 0x20 || *p_ == '\t' || *p_ == '\n')) {
                ++p_;
            }
            // The run is empty only when it starts on a "]", the one stopping byte not dealt with
            // above. Without this step the loop would stay on it for ever.
            if (p_ == run) {
                ++p_; // a single "]"
            }
            if (out != nullptr) {
                out->append(run, static_cast<size_t>(p_ - run));
            }
        }
    }
    return true;
}

// The tag may be used again for the next element: its attributes are cleared first. Its views stay
// good only as long as the XML bytes do.
bool XmlCursor::start_tag(Tag& tag) {
    ++p_;
    if (!qualified_name(tag.name, tag.local, false)) {
        return false;
    }
    tag.empty = false;
    tag.attributes.clear();
    for (;;) {
        // Kept to tell whether a blank came before the attribute: in r="A1"t="s" the pointer has
        // not moved when "t" is reached, and the tag is refused.
        const char* before = p_;
        skip_spaces();
        if (p_ >= end_) {
            return false;
        }
        if (*p_ == '>') {
            ++p_;
            return true;
        }
        if (*p_ == '/') {
            if (p_ + 1 >= end_ || p_[1] != '>') {
                return false;
            }
            p_ += 2;
            tag.empty = true;
            return true;
        }
        if (p_ == before) {
            return false; // attributes are set apart by blanks
        }
        Attribute a;
        std::string_view local;
        if (!qualified_name(a.name, local, true)) {
            return false;
        }
        skip_spaces();
        if (p_ >= end_ || *p_ != '=') {
            return false;
        }
        ++p_;
        skip_spaces();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) {
            return false;
        }
        const char quote = *p_++;
        const char* value = p_;
        while (p_ < end_ && *p_ != quote) {
            // XML forbids a bare "<" in a value; it has to stand as "&lt;".
            if (*p_ == '<') {
                return false;
            }
            ++p_;
        }
        if (p_ >= end_) {
            return false;
        }
        a.raw = std::string_view(value, static_cast<size_t>(p_ - value));
        ++p_;
        for (const Attribute& other : tag.attributes) {
            if (other.name == a.name) {
                return false;
            }
            // two prefixes may stand for one namespace: the reader would call it a repeat
            const auto colon = other.name.find(':');
            // Both names need a prefix for this: "a:id" beside "b:id" is refused, "id" beside
            // "a:id" passes.
            if (colon != std::string_view::npos && a.name.find(':') != std::string_view::npos &&
                other.name.substr(colon + 1) == local) {
                return false;
            }
        }
        // Checks the value without decoding it into anything; the tag keeps it raw, and
        // attribute_text decodes it again when the text is wanted.
        if (!attribute_text(a.raw, nullptr)) {
            return false;
        }
        tag.attributes.push_back(a);
    }
}

// The name is compared as written, so a start tag and its end tag must use the same prefix. Blanks
// may stand before the ">", but not after "</".
bool XmlCursor::end_tag(std::string_view name) {
    p_ += 2;
    std::string_view qualified;
    std::string_view local;
    if (!qualified_name(qualified, local, false) || qualified != name) {
        return false;
    }
    skip_spaces();
    if (p_ >= end_ || *p_ != '>') {
        return false;
    }
    ++p_;
    return true;
}

bool XmlCursor::attribute_text(std::string_view raw, std::string* out) {
    // The cursor keeps a reference to the set, so the set must be declared before it. It can be
    // empty because a value holds no names to look up.
    const QSet<QByteArray> none;
    XmlCursor c(raw.data(), raw.data() + raw.size(), none);
    while (c.p_ < c.end_) {
        const char ch = *c.p_;
        if (ch == '&') {
            if (!c.reference(out)) {
                return false;
            }
            // A decoded character skips the change to a blank below: "&#10;" stays a line feed,
            // while a line feed written directly becomes a blank.
            continue;
        }
        if (static_cast<unsigned char>(ch) < 0x20 && !is_space(ch)) {
            return false;
        }
        ++c.p_;
        // CR LF is one line end and so gives one blank, not two.
        if (ch == '\r' && c.p_ < c.end_ && *c.p_ == '\n') {
            ++c.p_;
        }
        if (out != nullptr) {
            out->push_back(is_space(ch) ? ' ' : ch);
        }
    }
    return true;
}

void XmlCursor::skip_spaces() {
    while (p_ < end_ && is_space(*p_)) {
        ++p_;
    }
}

bool XmlCursor::qualified_name(std::string_view& name, std::string_view& local, bool attribute) {
    const char* begin = p_;
    if (p_ >= end_ || !is_name_start(*p_)) {
        return false;
    }
    const char* colon = nullptr;
    while (p_ < end_ && (is_name_char(*p_) || *p_ == ':')) {
        if (*p_ == ':') {
            // Refuses a second colon and a colon with no name after it: "a:b:c", "a:" and "a:1".
            if (colon != nullptr || p_ + 1 >= end_ || !is_name_start(p_[1])) {
                return false;
            }
            colon = p_;
        }
        ++p_;
    }
    if (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80) {
        return false; // names beyond ASCII are for the XML reader
    }
    name = std::string_view(begin, static_cast<size_t>(p_ - begin));
    if (colon == nullptr) {
        if (attribute && name == "xmlns") {
            return false; // a namespace declared here
        }
        local = name;
        return true;
    }
    const std::string_view prefix(begin, static_cast<size_t>(colon - begin));
    local = std::string_view(colon + 1, static_cast<size_t>(p_ - colon - 1));
    // The prefix "xml" is bound by the XML standard itself and needs no declaration, as in
    // xml:space.
    if (attribute && prefix == "xml") {
        return true;
    }
    if (prefix == "xmlns") {
        return false;
    }
    return prefixes_.contains(QByteArray(prefix.data(), static_cast<qsizetype>(prefix.size())));
}

// The cursor moves only on success. A name may have up to 12 bytes, enough for the 8 of
// "#x10FFFF"; the limit keeps a stray "&" from searching the whole stretch.
bool XmlCursor::reference(std::string* out) {
    const char* semicolon = p_ + 1;
    while (semicolon < end_ && semicolon - p_ <= 12 && *semicolon != ';') {
        ++semicolon;
    }
    if (semicolon >= end_ || *semicolon != ';') {
        return false;
    }
    const std::string_view name(p_ + 1, static_cast<size_t>(semicolon - p_ - 1));
    char32_t c = 0;
    if (name == "amp") {
        c = '&';
    } else if (name == "lt") {
        c = '<';
    } else if (name == "gt") {
        c = '>';
    } else if (name == "quot") {
        c = '"';
    } else if (name == "apos") {
        c = '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
        // Only a small "x" marks hexadecimal digits. In "&#X41;" the "X" is taken for a decimal
        // digit and refused.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return false;
        }
        for (const char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9') {
                v = d - '0';
            } else if (hex && d >= 'a' && d <= 'f') {
                v = d - 'a' + 10;
            } else if (hex && d >= 'A' && d <= 'F') {
                v = d - 'A' + 10;
            }
            if (v < 0) {
                return false;
            }
            c = c * (hex ? 16 : 10) + static_cast<char32_t>(v);
            // Tested after each digit, so the next multiplication starts from at most 0x10FFFF and
            // can't overflow 32 bits.
            if (c > 0x10FFFF) {
                return false;
            }
        }
        if (!is_xml_char(c)) {
            return false;
        }
    } else {
        return false;
    }
    if (out != nullptr) {
        append_utf8(*out, c);
    }
    p_ = semicolon + 1;
    return true;
}

// ASCII control characters pass here; text() and attribute_text() refuse them while reading.
bool is_xml_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // eight ASCII bytes at a time
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A byte beyond ASCII has its top bit set. When any of the eight has, the bytes are
            // taken singly from here.
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up would lie beyond
        // U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is refused before its missing bytes are read.
        if (end - p < length) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (p[k] & 0x3F);
        }
        // no overlong forms, no surrogates, nothing beyond U+10FFFF, not U+FFFE or U+FFFF
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
        p += length;
    }
    return true;
}

} // namespace fxl::core
