/*
 * Walks one stretch of sheet XML in a single strict pass and puts its cells into the caller's
 * grid, moving the caller's cursor along. Markup or a reference it does not accept ends the scan
 * with false, and the grid then holds the cells met before that point, so the caller has to drop
 * it. The main loop handles rows and closing tags and passes cell elements to a routine that first
 * checks their content without keeping text. That content is then either found among the
 * remembered cells or read again for its texts and converted by cell_value.
 */
#include "fxl_modern/core/xlsx_sheet_scanner.h"

#include "fxl_modern/core/xlsx_text_escapes.h"
#include "fxl_modern/core/xml_cursor.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace fxl::core {

namespace {

// Cells whose type and content repeat (small numbers, classes, certificate kinds) are read
// once: their content up to this length is remembered.
constexpr size_t kRememberedContent = 128;

// Both views point into the scanned XML, so no key copies text, and the XML must outlive the map
// that holds the keys.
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
    // The two arrays run in parallel: names[i] is the raw spelling of kinds[i], so an entry added
    // to one needs its partner at the same index.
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
    XmlCursor::attribute_text(raw, &text);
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

    // `open` holds the names of the elements entered and not yet closed. Cells never appear in it,
    // because cell() reads through their end tag. The stretch must close everything it opens: text
    // that ends with a row still open gives false.
    bool run() {
        XmlCursor c(xml_.data(), xml_.data() + xml_.size(), prefixes_);
        std::vector<std::string_view> open;
        Tag tag;
        for (;;) {
            if (!c.text(nullptr)) {
                return false;
            }
            if (c.at_end()) {
                return open.empty();
            }
            const XmlCursor::Markup markup = c.markup();
            if (markup == XmlCursor::Markup::Other) {
                return false;
            }
            if (markup == XmlCursor::Markup::End) {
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
                // The cell's end tag is already consumed; falling through would push a name that
                // no later end tag matches.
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
        // The result may point into reference_ or reference_text_, so it holds only until the next
        // call. A short reference such as "B12" is widened in place; longer ones, and those with a
        // blank, an ampersand or a non-ASCII byte, go through attribute_text.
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
        XmlCursor::attribute_text(a->raw, &text);
        reference_text_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        return reference_text_;
    }

    bool cell(XmlCursor& c, const Tag& tag) {
        if (!enter_cell(at_, reference(tag)).isEmpty()) {
            return false;
        }
        const Attribute* type = tag.attribute("t");
        const std::string_view type_raw = type != nullptr ? type->raw : std::string_view();
        // The key's content runs from behind the start tag to behind the end tag: <c
        // r="B2"><v>5</v></c> gives the 12 bytes <v>5</v></c>. The reference lies outside it, so
        // equal values in different places share one entry.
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
                // Type, content and shared texts together determine the cell, and the shared texts
                // stay the same for the whole scan, so a copy of the earlier result is enough.
                grid_.set(at_.row, at_.col, it->second);
                return true;
            }
        }
        // read once more, now keeping the texts
        value_.clear();
        inline_text_.clear();
        has_inline = false;
        if (!tag.empty) {
            // The result is not checked, since the same bytes passed the same routine above. This
            // pass fills value_ and inline_text_ and sets has_inline anew.
            XmlCursor again(content, c.position(), prefixes_);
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
        // The map takes its copy before the cell is moved into the grid below; the other order
        // would remember a moved-from cell.
        if (remember) {
            remembered_.emplace(key, cell);
        }
        grid_.set(at_.row, at_.col, std::move(cell));
        return true;
    }

    // The children of a cell element (its start tag read) up to its end tag: the text of the
    // last <v>, and of the last <is> where it has one, kept with `keep`.
    bool cell_content(XmlCursor& c, const Tag& tag, bool keep, bool& has_inline) {
        for (;;) {
            if (!c.text(nullptr) || c.at_end()) {
                return false;
            }
            switch (c.markup()) {
            case XmlCursor::Markup::End:
                return c.end_tag(tag.name);
            case XmlCursor::Markup::Start:
                if (!c.start_tag(child_)) {
                    return false;
                }
                if (child_.local == "v") {
                    // Clearing first lets the last element win: <v>1</v><v>2</v> gives "2", not
                    // "12".
                    value_.clear();
                    if (!element(c, child_, keep ? &value_ : nullptr)) {
                        return false;
                    }
                } else if (child_.local == "is") {
                    inline_text_.clear();
                    if (!string_item(c, child_, keep ? &inline_text_ : nullptr)) {
                        return false;
                    }
                    // Set for an empty <is/> too, so cell_value can tell an empty inline text from
                    // none.
                    has_inline = true;
                } else if (!element(c, child_, nullptr)) {
                    return false;
                }
                break;
            case XmlCursor::Markup::Other:
                return false;
            }
        }
    }

    // Reads the element of `tag` (its start tag read) up to its end tag; with `text`, all text
    // within it, its descendants' included, is appended.
    bool element(XmlCursor& c, const Tag& tag, std::string* text) {
        if (tag.empty) {
            return true;
        }
        // The loop ends when the stack is back at the height it had on entry. For <v>1<x>2</x></v>
        // it grows by two names and shrinks again, and `text` receives "12".
        const size_t base = open_.size();
        open_.push_back(tag.name);
        while (open_.size() > base) {
            if (!c.text(text) || c.at_end()) {
                return false;
            }
            switch (c.markup()) {
            case XmlCursor::Markup::End:
                if (!c.end_tag(open_.back())) {
                    return false;
                }
                open_.pop_back();
                break;
            case XmlCursor::Markup::Start:
                if (!c.start_tag(inner_)) {
                    return false;
                }
                if (!inner_.empty) {
                    open_.push_back(inner_.name);
                }
                break;
            case XmlCursor::Markup::Other:
                return false;
            }
        }
        return true;
    }

    // A string item (its start tag read) up to its end tag: the texts of its <t> elements,
    // those within phonetic runs (<rPh>) left out.
    bool string_item(XmlCursor& c, const Tag& tag, std::string* text) {
        if (tag.empty) {
            return true;
        }
        struct Open {
            std::string_view name;
            // Inherited by the elements below, so a <t> at any depth inside <rPh> is left out:
            // <is><r><t>A</t></r><rPh><t>B</t></rPh></is> gives "A".
            bool phonetic;
        };
        std::vector<Open> open{{tag.name, false}};
        // A local tag, because `tag` refers to the member child_ here and element() overwrites
        // inner_.
        Tag child;
        while (!open.empty()) {
            if (!c.text(nullptr) || c.at_end()) {
                return false;
            }
            switch (c.markup()) {
            case XmlCursor::Markup::End:
                if (!c.end_tag(open.back().name)) {
                    return false;
                }
                open.pop_back();
                break;
            case XmlCursor::Markup::Start: {
                if (!c.start_tag(child)) {
                    return false;
                }
                const bool phonetic = open.back().phonetic;
                if (child.local == "t") {
                    // Phonetic text is still walked, so its tags must match as well; only its
                    // characters are dropped.
                    if (!element(c, child, phonetic ? nullptr : text)) {
                        return false;
                    }
                } else if (!child.empty) {
                    open.push_back({child.name, phonetic || child.local == "rPh"});
                }
                break;
            }
            case XmlCursor::Markup::Other:
                return false;
            }
        }
        return true;
    }

    std::string_view xml_;
    // The scanner holds references only: the shared texts, prefixes, grid and cursor belong to the
    // caller and must outlive it.
    const QStringList& shared_;
    const QSet<QByteArray>& prefixes_;
    SheetGrid& grid_;
    CellCursor& at_;
    // Lives as long as one scanner, so stretches scanned on different threads share no entries and
    // need no lock.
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

bool scan_sheet_cells(std::string_view xml, const QStringList& shared,
                      const QSet<QByteArray>& prefixes, SheetGrid& grid, CellCursor& at) {
    // Each call builds its own scanner, so buffers and remembered cells start empty.
    return SheetScanner(xml, shared, prefixes, grid, at).run();
}

} // namespace fxl::core
