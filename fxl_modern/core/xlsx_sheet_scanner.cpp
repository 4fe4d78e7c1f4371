#include "fxl_modern/core/xlsx_sheet_scanner.h"

#include "fxl_modern/core/xlsx_text_escapes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace fxl::core {

namespace {

// The ASCII bytes a name may begin with (1) and go on with (2).
constexpr std::array<unsigned char, 256> kNameBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            table[static_cast<size_t>(c)] = 1 | 2;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            table[static_cast<size_t>(c)] = 2;
        }
    }
    return table;
}();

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

struct Attribute {
    std::string_view name; // qualified
    std::string_view raw;  // the value as written, between the quotes
};

struct Tag {
    std::string_view name; // qualified
    std::string_view local;
    bool empty = false; // <name/>
    std::vector<Attribute> attributes;

    const Attribute* attribute(std::string_view qualified) const {
        for (const Attribute& a : attributes) {
            if (a.name == qualified) {
                return &a;
            }
        }
        return nullptr;
    }
};

// Reads XML markup and text from a stretch of bytes, checking as it goes; every function
// gives false for what it does not take.
class Cursor {
public:
    Cursor(const char* begin, const char* end, const QSet<QByteArray>& prefixes)
        : p_(begin)
        , end_(end)
        , prefixes_(prefixes) {}

    bool at_end() const { return p_ >= end_; }
    const char* position() const { return p_; }

    enum class Markup { Start, End, Other };
    // What the markup at the cursor (on a "<") is.
    Markup markup() const {
        if (p_ + 1 >= end_) {
            return Markup::Other;
        }
        if (p_[1] == '/') {
            return Markup::End;
        }
        return is_name_start(p_[1]) ? Markup::Start : Markup::Other;
    }

    // Text up to the next "<" or the end: entities and character references decoded, line ends
    // as line feeds, appended to `out` where given.
    bool text(std::string* out) {
        while (p_ < end_ && *p_ != '<') {
            const char ch = *p_;
            if (ch == '&') {
                if (!reference(out)) {
                    return false;
                }
            } else if (ch == '\r') {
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

    // A start tag, the cursor on its "<".
    bool start_tag(Tag& tag) {
        ++p_;
        if (!qualified_name(tag.name, tag.local, false)) {
            return false;
        }
        tag.empty = false;
        tag.attributes.clear();
        for (;;) {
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
                if (colon != std::string_view::npos && a.name.find(':') != std::string_view::npos &&
                    other.name.substr(colon + 1) == local) {
                    return false;
                }
            }
            if (!attribute_text(a.raw, nullptr)) {
                return false;
            }
            tag.attributes.push_back(a);
        }
    }

    // The end tag of the element `name`, the cursor on its "</".
    bool end_tag(std::string_view name) {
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

    // An attribute's value as the reader gives it: references decoded, tabs and line ends as
    // blanks, appended to `out` where given.
    static bool attribute_text(std::string_view raw, std::string* out) {
        const QSet<QByteArray> none;
        Cursor c(raw.data(), raw.data() + raw.size(), none);
        while (c.p_ < c.end_) {
            const char ch = *c.p_;
            if (ch == '&') {
                if (!c.reference(out)) {
                    return false;
                }
                continue;
            }
            if (static_cast<unsigned char>(ch) < 0x20 && !is_space(ch)) {
                return false;
            }
            ++c.p_;
            if (ch == '\r' && c.p_ < c.end_ && *c.p_ == '\n') {
                ++c.p_;
            }
            if (out != nullptr) {
                out->push_back(is_space(ch) ? ' ' : ch);
            }
        }
        return true;
    }

private:
    void skip_spaces() {
        while (p_ < end_ && is_space(*p_)) {
            ++p_;
        }
    }

    // A name of letters, digits, "_", "-" and ".", perhaps with a declared prefix.
    bool qualified_name(std::string_view& name, std::string_view& local, bool attribute) {
        const char* begin = p_;
        if (p_ >= end_ || !is_name_start(*p_)) {
            return false;
        }
        const char* colon = nullptr;
        while (p_ < end_ && (is_name_char(*p_) || *p_ == ':')) {
            if (*p_ == ':') {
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
        if (attribute && prefix == "xml") {
            return true;
        }
        if (prefix == "xmlns") {
            return false;
        }
        return prefixes_.contains(QByteArray(prefix.data(), static_cast<qsizetype>(prefix.size())));
    }

    // An entity or character reference, the cursor on its "&".
    bool reference(std::string* out) {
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

    const char* p_;
    const char* end_;
    const QSet<QByteArray>& prefixes_;
};

// Cells whose type and content repeat (small numbers, classes, certificate kinds) are read
// once: their content up to this length is remembered.
constexpr size_t kRememberedContent = 128;

struct ContentKey {
    std::string_view type;
    std::string_view content;
    bool operator==(const ContentKey&) const = default;
};

struct ContentHash {
    size_t operator()(const ContentKey& k) const {
        const std::hash<std::string_view> h;
        return h(k.type) * 31 + h(k.content);
    }
};

// The type attribute as cell_value compares it; the usual ones without a copy.
QString cell_type(std::string_view raw) {
    static const QString kinds[] = {QString(),
                                    QStringLiteral("s"),
                                    QStringLiteral("n"),
                                    QStringLiteral("inlineStr"),
                                    QStringLiteral("str"),
                                    QStringLiteral("b"),
                                    QStringLiteral("e"),
                                    QStringLiteral("d")};
    static const std::string_view names[] = {"", "s", "n", "inlineStr", "str", "b", "e", "d"};
    for (size_t i = 0; i < std::size(names); ++i) {
        if (raw == names[i]) {
            return kinds[i];
        }
    }
    std::string text;
    Cursor::attribute_text(raw, &text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads the rows and cells of one stretch, keeping its buffers from cell to cell.
class SheetScanner {
public:
    SheetScanner(std::string_view xml, const QStringList& shared, const QSet<QByteArray>& prefixes,
                 SheetGrid& grid, CellCursor& at)
        : xml_(xml)
        , shared_(shared)
        , prefixes_(prefixes)
        , grid_(grid)
        , at_(at) {}

    bool run() {
        Cursor c(xml_.data(), xml_.data() + xml_.size(), prefixes_);
        std::vector<std::string_view> open;
        Tag tag;
        for (;;) {
            if (!c.text(nullptr)) {
                return false;
            }
            if (c.at_end()) {
                return open.empty();
            }
            const Cursor::Markup markup = c.markup();
            if (markup == Cursor::Markup::Other) {
                return false;
            }
            if (markup == Cursor::Markup::End) {
                if (open.empty() || !c.end_tag(open.back())) {
                    return false;
                }
                open.pop_back();
                continue;
            }
            if (!c.start_tag(tag)) {
                return false;
            }
            if (tag.local == "row") {
                if (!enter_row(at_, reference(tag)).isEmpty()) {
                    return false;
                }
            } else if (tag.local == "c") {
                if (!cell(c, tag)) {
                    return false;
                }
                continue;
            }
            if (!tag.empty) {
                open.push_back(tag.name);
            }
        }
    }

private:
    // The r attribute, plain ASCII in every file seen, read without a copy.
    QStringView reference(const Tag& tag) {
        const Attribute* a = tag.attribute("r");
        if (a == nullptr) {
            return {};
        }
        if (a->raw.size() <= std::size(reference_)) {
            bool plain = true;
            for (size_t i = 0; i < a->raw.size(); ++i) {
                const auto ch = static_cast<unsigned char>(a->raw[i]);
                plain = plain && ch > 0x20 && ch < 0x80 && ch != '&';
                reference_[i] = ch;
            }
            if (plain) {
                return QStringView(reference_, static_cast<qsizetype>(a->raw.size()));
            }
        }
        std::string text;
        Cursor::attribute_text(a->raw, &text);
        reference_text_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        return reference_text_;
    }

    bool cell(Cursor& c, const Tag& tag) {
        if (!enter_cell(at_, reference(tag)).isEmpty()) {
            return false;
        }
        const Attribute* type = tag.attribute("t");
        const std::string_view type_raw = type != nullptr ? type->raw : std::string_view();
        const char* content = c.position();
        bool has_inline = false;
        if (!tag.empty && !cell_content(c, tag, false, has_inline)) {
            return false;
        }
        const ContentKey key{
            type_raw, std::string_view(content, static_cast<size_t>(c.position() - content))};
        const bool remember = key.content.size() <= kRememberedContent;
        if (remember) {
            const auto it = remembered_.find(key);
            if (it != remembered_.end()) {
                grid_.set(at_.row, at_.col, it->second);
                return true;
            }
        }
        // read once more, now keeping the texts
        value_.clear();
        inline_text_.clear();
        has_inline = false;
        if (!tag.empty) {
            Cursor again(content, c.position(), prefixes_);
            cell_content(again, tag, true, has_inline);
        }
        bool ok = true;
        Cell cell = cell_value(
            cell_type(type_raw),
            QString::fromUtf8(value_.data(), static_cast<qsizetype>(value_.size())),
            has_inline ? xlsx_unescape_text(QString::fromUtf8(
                             inline_text_.data(), static_cast<qsizetype>(inline_text_.size())))
                       : QString(),
            has_inline, shared_, ok);
        if (!ok) {
            return false;
        }
        if (remember) {
            remembered_.emplace(key, cell);
        }
        grid_.set(at_.row, at_.col, std::move(cell));
        return true;
    }

    // The children of a cell element (its start tag read) up to its end tag: the text of the
    // last <v>, and of the last <is> where it has one, kept with `keep`.
    bool cell_content(Cursor& c, const Tag& tag, bool keep, bool& has_inline) {
        for (;;) {
            if (!c.text(nullptr) || c.at_end()) {
                return false;
            }
            switch (c.markup()) {
            case Cursor::Markup::End:
                return c.end_tag(tag.name);
            case Cursor::Markup::Start:
                if (!c.start_tag(child_)) {
                    return false;
                }
                if (child_.local == "v") {
                    value_.clear();
                    if (!element(c, child_, keep ? &value_ : nullptr)) {
                        return false;
                    }
                } else if (child_.local == "is") {
                    inline_text_.clear();
                    if (!string_item(c, child_, keep ? &inline_text_ : nullptr)) {
                        return false;
                    }
                    has_inline = true;
                } else if (!element(c, child_, nullptr)) {
                    return false;
                }
                break;
            case Cursor::Markup::Other:
                return false;
            }
        }
    }

    // Reads the element of `tag` (its start tag read) up to its end tag; with `text`, all text
    // within it, its descendants' included, is appended.
    bool element(Cursor& c, const Tag& tag, std::string* text) {
        if (tag.empty) {
            return true;
        }
        const size_t base = open_.size();
        open_.push_back(tag.name);
        while (open_.size() > base) {
            if (!c.text(text) || c.at_end()) {
                return false;
            }
            switch (c.markup()) {
            case Cursor::Markup::End:
                if (!c.end_tag(open_.back())) {
                    return false;
                }
                open_.pop_back();
                break;
            case Cursor::Markup::Start:
                if (!c.start_tag(inner_)) {
                    return false;
                }
                if (!inner_.empty) {
                    open_.push_back(inner_.name);
                }
                break;
            case Cursor::Markup::Other:
                return false;
            }
        }
        return true;
    }

    // A string item (its start tag read) up to its end tag: the texts of its <t> elements,
    // those within phonetic runs (<rPh>) left out.
    bool string_item(Cursor& c, const Tag& tag, std::string* text) {
        if (tag.empty) {
            return true;
        }
        struct Open {
            std::string_view name;
            bool phonetic;
        };
        std::vector<Open> open{{tag.name, false}};
        Tag child;
        while (!open.empty()) {
            if (!c.text(nullptr) || c.at_end()) {
                return false;
            }
            switch (c.markup()) {
            case Cursor::Markup::End:
                if (!c.end_tag(open.back().name)) {
                    return false;
                }
                open.pop_back();
                break;
            case Cursor::Markup::Start: {
                if (!c.start_tag(child)) {
                    return false;
                }
                const bool phonetic = open.back().phonetic;
                if (child.local == "t") {
                    if (!element(c, child, phonetic ? nullptr : text)) {
                        return false;
                    }
                } else if (!child.empty) {
                    open.push_back({child.name, phonetic || child.local == "rPh"});
                }
                break;
            }
            case Cursor::Markup::Other:
                return false;
            }
        }
        return true;
    }

    std::string_view xml_;
    const QStringList& shared_;
    const QSet<QByteArray>& prefixes_;
    SheetGrid& grid_;
    CellCursor& at_;
    std::unordered_map<ContentKey, Cell, ContentHash> remembered_;
    std::vector<std::string_view> open_;
    Tag child_;
    Tag inner_;
    std::string value_;
    std::string inline_text_;
    char16_t reference_[24] = {};
    QString reference_text_;
};

} // namespace

bool is_xml_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // eight ASCII bytes at a time
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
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

bool scan_sheet_cells(std::string_view xml, const QStringList& shared,
                      const QSet<QByteArray>& prefixes, SheetGrid& grid, CellCursor& at) {
    return SheetScanner(xml, shared, prefixes, grid, at).run();
}

} // namespace fxl::core
