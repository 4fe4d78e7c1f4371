/*
 * Lays out the evaluation workbook as a list of sheets and hands it to the xlsx writer. The rows
 * of the summary are split by group, then within each group by sex and, on request, by class; the
 * parts are sorted and each becomes a sheet. A sheet holds a pointer to its table and, for a part,
 * the row numbers to show, so no table data is copied. The tables must therefore outlive the list.
 * The label functions supply both the sheet names and, for groups and classes, the sort order.
 */
#include "fxl_modern/services/evaluation_workbook.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/core/natural_sort.h"
#include "fxl_modern/services/ranking_engine.h"
#include "fxl_modern/services/sheet_names.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace fxl::services {

namespace {

using core::DataTable;

// The form the ranking compares sexes in, so that sheets and rankings agree.
QString sex_key(const DataTable& table, int row, int col) {
    return col < 0 ? QString() : _sex_key(table.at(row, col));
}

// Rows of `rows` split by a text of each row; parts in order of first appearance. A missing
// value (`missing` true) forms a part of its own, apart from the empty text.
struct TextPart {
    // Empty for the missing part as well as for empty text, so both get the same label.
    QString value;
    std::vector<int> rows;
};

// What split_rows groups by: two rows share a part only if both fields match.
struct PartKey {
    bool missing = false;
    QString text;
};

template <typename KeyFn>
std::vector<TextPart> split_rows(const std::vector<int>& rows, KeyFn key) {
    std::vector<TextPart> parts;
    // Maps a key to its position in parts; a position stays valid when the vector grows, a pointer
    // would not.
    QHash<std::pair<bool, QString>, size_t> index;
    for (int r : rows) {
        const PartKey k = key(r);
        const auto hash_key = std::make_pair(k.missing, k.text);
        auto it = index.constFind(hash_key);
        if (it == index.cend()) {
            // The position is taken before the push_back, so it is the index the new part is about
            // to get.
            it = index.insert(hash_key, parts.size());
            parts.push_back(TextPart{k.text, {}});
        }
        parts[*it].rows.push_back(r);
    }
    return parts;
}

PartKey value_key(const DataTable& table, int row, int col) {
    // A column that is absent (-1) puts all rows into the one missing part.
    if (col < 0 || core::is_missing(table.at(row, col))) {
        return PartKey{true, QString()};
    }
    return PartKey{false, table.cell_text(row, col)};
}

// Parts ordered by the natural key of their labels; equal keys by the values' character codes.
template <typename LabelFn>
void sort_natural(std::vector<TextPart>& parts, LabelFn label) {
    // Each label's key is built once, not again in every comparison, and carries the part's
    // original position.
    std::vector<std::pair<core::NaturalKey, size_t>> keys;
    keys.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        keys.emplace_back(core::NaturalKey(label(parts[i].value)), i);
    }
    // The comparison reads parts through these positions, so the parts may be moved only after the
    // sort. Stability keeps a missing and an empty part, which compare equal, in order of first
    // appearance.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        if (c != 0) {
            return c < 0;
        }
        return QString::compare(parts[a.second].value, parts[b.second].value, Qt::CaseSensitive) <
               0;
    });
    std::vector<TextPart> sorted;
    sorted.reserve(parts.size());
    for (const auto& k : keys) {
        sorted.push_back(std::move(parts[k.second]));
    }
    parts = std::move(sorted);
}

} // namespace

// Also the sort label, so rows without a group are placed by the text of kNoGroupLabel, not as an
// empty string.
QString workbook_group_label(const QString& group) {
    return group.isEmpty() ? core::kNoGroupLabel : group;
}

// Expects the key made by _sex_key, not the raw cell; any other key is shown unchanged.
QString workbook_sex_label(const QString& sex_key) {
    if (sex_key == QLatin1String("m")) {
        return QStringLiteral("Jungen");
    }
    if (sex_key == QLatin1String("w")) {
        return QStringLiteral("Maedchen");
    }
    if (sex_key.isEmpty()) {
        return QStringLiteral("OhneGeschlecht");
    }
    return sex_key;
}

QString workbook_class_label(const QString& klasse) {
    return klasse.isEmpty() ? QStringLiteral("OhneKlasse") : klasse;
}

// Boys first, then girls, then other keys by character code, then rows without a sex: m, w, d,
// empty. Equal keys must give false, as std::stable_sort requires; hence texts are compared only
// within rank 2.
bool sex_sort_less(const QString& a, const QString& b) {
    auto rank = [](const QString& k) {
        if (k == QLatin1String("m")) {
            return 0;
        }
        if (k == QLatin1String("w")) {
            return 1;
        }
        return k.isEmpty() ? 3 : 2;
    };
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb) {
        return ra < rb;
    }
    return ra == 2 && QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// The sheets returned point to summary and discipline_info, so the caller must keep both alive and
// unmoved while using them.
std::vector<XlsxSheet> evaluation_workbook_sheets(const DataTable& summary,
                                                  const DataTable& discipline_info,
                                                  bool class_sheets) {
    std::vector<XlsxSheet> sheets;
    // One registry serves the whole workbook, so every name is added to it in sheet order.
    SheetNames names;
    sheets.push_back(XlsxSheet{names.add(QStringLiteral("Rangliste")), &summary, std::nullopt});
    if (discipline_info.row_count() > 0 && discipline_info.column_count() > 0) {
        sheets.push_back(
            XlsxSheet{names.add(QStringLiteral("Disziplinen")), &discipline_info, std::nullopt});
    }
    const int group_col = summary.column_index(core::col::kWertungsgruppe);
    // Without rows or a group column there is nothing to split, and the sheets so far are the
    // result.
    if (summary.row_count() == 0 || group_col < 0) {
        return sheets;
    }
    const int sex_col = summary.column_index(core::col::kGeschlecht);
    const int class_col = summary.column_index(core::col::kKlasse);

    std::vector<int> all(static_cast<size_t>(summary.row_count()));
    for (int r = 0; r < summary.row_count(); ++r) {
        all[static_cast<size_t>(r)] = r;
    }
    auto groups = split_rows(all, [&](int r) { return value_key(summary, r, group_col); });
    sort_natural(groups, workbook_group_label);

    // Takes the rows by value: the group's own list is copied, since it is split again by sex and
    // class afterwards.
    auto add = [&](const QString& name, std::vector<int> rows) {
        sheets.push_back(XlsxSheet{names.add(safe_sheet_name(name)), &summary, std::move(rows)});
    };
    for (const auto& group : groups) {
        const QString label = workbook_group_label(group.value);
        add(QStringLiteral("Gruppe_") + label, group.rows);
        if (sex_col < 0) {
            continue;
        }
        // The missing flag stays false, so rows are split by the normalised key alone.
        auto sexes = split_rows(group.rows, [&](int r) {
            return PartKey{false, sex_key(summary, r, sex_col)};
        });
        std::stable_sort(sexes.begin(), sexes.end(), [](const TextPart& a, const TextPart& b) {
            return sex_sort_less(a.value, b.value);
        });
        for (const auto& sex : sexes) {
            add(label + QLatin1Char('_') + workbook_sex_label(sex.value), sex.rows);
        }
    }
    // A second pass over the groups puts the class sheets after those of all groups and sexes.
    // Group 5 gives "Gruppe_5" and "5_Jungen" first, and "5_5a" only here, each before
    // safe_sheet_name.
    if (class_sheets && class_col >= 0) {
        for (const auto& group : groups) {
            const QString label = workbook_group_label(group.value);
            // Splitting within the group means a class whose rows lie in two groups gets a sheet
            // in each.
            auto classes =
                split_rows(group.rows, [&](int r) { return value_key(summary, r, class_col); });
            sort_natural(classes, workbook_class_label);
            for (const auto& klasse : classes) {
                add(label + QLatin1Char('_') + workbook_class_label(klasse.value), klasse.rows);
            }
        }
    }
    return sheets;
}

void write_evaluation_workbook(const QString& path, const DataTable& summary,
                               const DataTable& discipline_info, bool class_sheets) {
    // The temporary list lives until write_xlsx returns, and so do the tables it points to.
    write_xlsx(path, evaluation_workbook_sheets(summary, discipline_info, class_sheets));
}

} // namespace fxl::services
