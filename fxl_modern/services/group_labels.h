#pragma once

#include "fxl_modern/core/data_table.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace fxl::services {

// The group label (Wertungsgruppe) of every student of the master, row by row: the label of
// the explicit group holding the student's group value, else the value itself, and
// core::kNoGroupLabel for students without a value under the basis. Explicit groups are
// checked against the values present. Throws core::DataError for basis "Alter" when the master
// has no birthday column.
QStringList _compute_group_labels(const core::DataTable& master, const QString& basis,
                                  const std::optional<QList<QStringList>>& groups,
                                  const std::optional<QDate>& age_reference);

} // namespace fxl::services
