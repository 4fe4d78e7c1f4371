/*
 * Turns a chosen print order into a list of row indexes and translates that choice to and from its
 * label and command-line word. The table itself is not changed: sorting permutes only the indexes,
 * while the sort keys stay in separate vectors addressed by original row number. Both class orders
 * share the class keys and differ in what breaks a tie within a class.
 */
#include "fxl_modern/services/certificate_order.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/natural_sort.h"
#include "fxl_modern/core/number_syntax.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace fxl::services {

using core::Cell;
using core::DataTable;

namespace {

// The place as a number; rows without one come after every numbered place.
double place_of(const DataTable& table, int row, int col) {
    // The constant ties all rows, so without a place column the stable sort leaves each class in
    // table order.
    if (col < 0) {
        return 0;
    }
    const Cell& cell = table.at(row, col);
    std::optional<double> place;
    if (core::is_number(cell)) {
        place = core::number_of(cell);
    } else if (core::is_text(cell)) {
        place = core::parse_number(core::text_of(cell).trimmed());
    }
    // NaN must not reach the sort, since it would break the strict ordering the comparator has to
    // provide. Infinity compares equal to itself, so rows without a usable place tie and keep
    // their table order.
    return place && std::isfinite(*place) ? *place : std::numeric_limits<double>::infinity();
}

} // namespace

QString certificate_order_label(CertificateOrder order) {
    switch (order) {
    case CertificateOrder::ClassThenPlace:
        return QStringLiteral("Nach Klasse, dann Platz");
    case CertificateOrder::ClassThenName:
        return QStringLiteral("Nach Klasse, dann Name");
    case CertificateOrder::Place:
        break;
    }
    return QStringLiteral("Nach Platz (wie Auswertung)");
}

QString certificate_order_key(CertificateOrder order) {
    switch (order) {
    case CertificateOrder::ClassThenPlace:
        return QStringLiteral("klasse");
    case CertificateOrder::ClassThenName:
        return QStringLiteral("name");
    case CertificateOrder::Place:
        break;
    }
    return QStringLiteral("platz");
}

std::optional<CertificateOrder> read_certificate_order_key(const QString& key) {
    const QString wanted = key.trimmed().toLower();
    // Matching against certificate_order_key keeps the words in one place. Those words must stay
    // lower case, because the input is lowered first: " Klasse " becomes "klasse" and gives
    // ClassThenPlace.
    for (const CertificateOrder order : kCertificateOrders) {
        if (certificate_order_key(order) == wanted) {
            return order;
        }
    }
    return std::nullopt;
}

std::vector<int> certificate_row_order(const DataTable& table, CertificateOrder order) {
    std::vector<int> rows(static_cast<size_t>(table.row_count()));
    std::iota(rows.begin(), rows.end(), 0);
    if (order == CertificateOrder::Place || rows.empty()) {
        return rows;
    }

    // Keys computed once per row: a school has thousands of rows, a sort compares each often.
    const int class_col = table.column_index(core::col::kKlasse);
    std::vector<core::NaturalKey> classes;
    classes.reserve(rows.size());
    for (const int row : rows) {
        // Without a class column each row gets the same empty key, so the whole table sorts as one
        // class.
        classes.emplace_back(class_col < 0 ? QString() : table.cell_text(row, class_col).trimmed());
    }

    if (order == CertificateOrder::ClassThenPlace) {
        const int place_col = table.column_index(core::col::kPlatz);
        std::vector<double> places;
        places.reserve(rows.size());
        for (const int row : rows) {
            places.push_back(place_of(table, row, place_col));
        }
        // a and b are row numbers, not positions in rows, so they index the keys correctly while
        // rows is being rearranged. Rows 0 (10a, place 1), 1 (5a, place 2) and 2 (5a, place 1)
        // come out as 2, 1, 0.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const auto ua = static_cast<size_t>(a);
            const auto ub = static_cast<size_t>(b);
            if (const int c = classes[ua].compare(classes[ub]); c != 0) {
                return c < 0;
            }
            return places[ua] < places[ub];
        });
        return rows;
    }

    // The settings must be complete before the first sortKey call, because each key is built under
    // the settings in force at that moment.
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const int last_col = table.column_index(core::col::kNachname);
    const int first_col = table.column_index(core::col::kVorname);
    std::vector<QCollatorSortKey> last_names;
    std::vector<QCollatorSortKey> first_names;
    last_names.reserve(rows.size());
    first_names.reserve(rows.size());
    for (const int row : rows) {
        last_names.push_back(
            collator.sortKey(last_col < 0 ? QString() : table.cell_text(row, last_col).trimmed()));
        first_names.push_back(collator.sortKey(
            first_col < 0 ? QString() : table.cell_text(row, first_col).trimmed()));
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const auto ua = static_cast<size_t>(a);
        const auto ub = static_cast<size_t>(b);
        if (const int c = classes[ua].compare(classes[ub]); c != 0) {
            return c < 0;
        }
        // First names count only when the last names compare equal; if those tie too, the stable
        // sort keeps table order.
        if (const int c = last_names[ua].compare(last_names[ub]); c != 0) {
            return c < 0;
        }
        return first_names[ua].compare(first_names[ub]) < 0;
    });
    return rows;
}

} // namespace fxl::services
