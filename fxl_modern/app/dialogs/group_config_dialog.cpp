/*
 * Lets the user merge values of a scoring basis into combined groups and put those groups in
 * order. explicit_groups is the working list: the buttons change it, and _reload_lists then
 * redraws both lists and the preview from it. For the "Alter" basis a new date also recomputes the
 * available values, provided a student table was given. Rows of the group list and entries of
 * explicit_groups share their index, which deleting and moving depend on. The outcome is left in
 * result_groups and result_age_reference on accept.
 */
#include "fxl_modern/app/dialogs/group_config_dialog.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/shell/message_hooks.h"
#include "fxl_modern/app/widgets/dialog_keys.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/core/group_functions.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace fxl::app {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// Compared with the normalised basis; the date field is built for this basis alone.
const QString kAlter = QStringLiteral("Alter");

// Blank values are dropped, but the others keep their original text, outer spaces included, so a
// comparison with group members has to trim them.
QStringList non_blank(const QStringList& values) {
    QStringList kept;
    for (const QString& value : values) {
        if (!value.trimmed().isEmpty()) {
            kept.push_back(value);
        }
    }
    return kept;
}

} // namespace

// Takes the values ready made; a change of date then affects only the preview and the result.
// explicit_groups is normalised against available_values, so the class must declare
// available_values first: members are initialised in the order of their declaration.
GroupConfigDialog::GroupConfigDialog(MessageHooks& hooks, const QString& group_basis,
                                     const QStringList& values,
                                     const QList<services::ExplicitGroup>& groups,
                                     std::optional<QDate> age_reference, QWidget* parent)
    : QDialog(parent)
    , basis(core::normalize_group_basis(group_basis))
    , available_values(non_blank(values))
    , explicit_groups(core::normalize_explicit_group_config(groups, available_values))
    , result_age_reference(age_reference.value_or(QDate::currentDate()))
    , hooks_(hooks) {
    _build_ui();
    _reload_lists();
    keep_minimum_heights(this);
    fit_dialog_to_screen(*this);
}

// Derives the values from the students at the given date, or today's without one, and hands them
// to the other constructor.
GroupConfigDialog::GroupConfigDialog(MessageHooks& hooks, const QString& group_basis,
                                     const core::DataTable& students,
                                     const QList<services::ExplicitGroup>& groups,
                                     std::optional<QDate> age_reference, QWidget* parent)
    : GroupConfigDialog(hooks, group_basis,
                        core::get_available_group_values(
                            students, group_basis, age_reference.value_or(QDate::currentDate())),
                        groups, age_reference, parent) {
    // Set only after the other constructor has finished, so its work ran without students_;
    // whether a notice is needed therefore has to be decided here.
    students_ = students;
    _show_values_or_notice();
}

void GroupConfigDialog::_build_ui() {
    setWindowTitle(QStringLiteral("Wertungsgruppen konfigurieren – %1").arg(basis));
    resize(860, 560);
    setMinimumSize(780, 500);

    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel(QStringLiteral("Wertungsbasis: %1").arg(basis), this);
    title->setObjectName(QStringLiteral("SectionTitle"));
    layout->addWidget(title);
    layout->addWidget(muted_label(
        QStringLiteral("Nicht gruppierte Werte bleiben automatisch als Einzelwertung erhalten."),
        this));

    // age_edit is created for this basis only; _preview_text and accept_and_store test it for null
    // for that reason. The field gets its date before the signal is connected, so building it
    // triggers no reload.
    if (basis == kAlter) {
        auto* form = new QFormLayout();
        age_edit = new QDateEdit(result_age_reference, this);
        age_edit->setCalendarPopup(true);
        age_edit->setDisplayFormat(kDateFormat);
        // A date half typed is no new date: the ages follow once it is complete.
        age_edit->setKeyboardTracking(false);
        connect(age_edit, &QDateEdit::dateChanged, this,
                &GroupConfigDialog::_on_age_reference_changed);
        form->addRow(form_label(QStringLiteral("Alter berechnen am:"), this), age_edit);
        layout->addLayout(form);
    }

    // One container for both lists and the buttons between them, so _show_values_or_notice can
    // hide them together. The cancel and accept buttons sit outside it and stay visible.
    body = new QWidget(this);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(QStringLiteral("Noch frei / einzeln:"), body));
    lst_available = new QListWidget(body);
    lst_available->setSelectionMode(QAbstractItemView::MultiSelection);
    left->addWidget(lst_available);
    body_layout->addLayout(left, 1);

    auto* middle = new QVBoxLayout();
    // The auto parameter lets one helper take member function pointers as well as lambdas. The
    // buttons appear in the column in the order of the calls below.
    const auto add_button = [&](const QString& text, auto handler) {
        auto* button = new QPushButton(text, body);
        connect(button, &QPushButton::clicked, this, handler);
        middle->addWidget(button);
        return button;
    };
    middle->addStretch(1);
    btn_combine = add_button(QStringLiteral("Kombinieren →"), &GroupConfigDialog::_add_group);
    btn_delete_group = add_button(QStringLiteral("Löschen"), &GroupConfigDialog::_delete_group);
    middle->addSpacing(12);
    btn_group_up = add_button(QStringLiteral("Nach oben"), [this] { _move_group(-1); });
    btn_group_down = add_button(QStringLiteral("Nach unten"), [this] { _move_group(+1); });
    middle->addSpacing(12);
    btn_reset_groups =
        add_button(QStringLiteral("Zurücksetzen"), &GroupConfigDialog::_reset_groups);
    middle->addStretch(1);
    body_layout->addLayout(middle);

    auto* right = new QVBoxLayout();
    right->addWidget(new QLabel(QStringLiteral("Kombigruppen:"), body));
    lst_groups = new QListWidget(body);
    lst_groups->setSelectionMode(QAbstractItemView::SingleSelection);
    right->addWidget(lst_groups);
    body_layout->addLayout(right, 1);

    layout->addWidget(body, 1);
    values_notice = new QLabel(this);
    values_notice->setWordWrap(true);
    values_notice->setAlignment(Qt::AlignCenter);
    // Starts hidden. It is added with the same stretch as the body, so it can fill that space when
    // it takes the body's place.
    values_notice->setVisible(false);
    layout->addWidget(values_notice, 1);

    preview_label = muted_label(QString(), this);
    layout->addWidget(preview_label);

    btn_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btn_accept = primary_button(QStringLiteral("Übernehmen"), this);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_accept, &QPushButton::clicked, this, &GroupConfigDialog::accept_and_store);
    layout->addLayout(button_row({btn_cancel, btn_accept}));
    set_main_action(*this, btn_accept);
}

// Starts both lists from nothing, so their selection is lost; a caller that wants to keep a row
// current has to set it again.
void GroupConfigDialog::_reload_lists() {
    lst_available->clear();
    lst_groups->clear();

    // Group members are stored trimmed; a value counts as grouped by its trimmed text.
    QSet<QString> grouped;
    for (const services::ExplicitGroup& group : explicit_groups) {
        for (const QString& value : group) {
            grouped.insert(value.trimmed());
        }
    }
    for (const QString& value : available_values) {
        // The trimmed text serves the comparison only, and the list shows the value as it came: "
        // 7 " is left out when a group holds "7".
        if (!grouped.contains(value.trimmed())) {
            lst_available->addItem(value);
        }
    }
    for (const services::ExplicitGroup& group : explicit_groups) {
        lst_groups->addItem(core::group_values_to_label(group));
    }
    preview_label->setText(QStringLiteral("Vorschau: ") + _preview_text());
}

QString GroupConfigDialog::_preview_text() const {
    const QHash<QString, QString> effective =
        core::build_effective_group_config(basis, explicit_groups, available_values);
    QStringList merged;
    for (auto it = effective.cbegin(); it != effective.cend(); ++it) {
        // A value whose label is the value itself stands alone and is skipped. Two values under
        // one label bring that label twice, and it is listed once.
        if (it.value() != it.key() && !merged.contains(it.value())) {
            merged.push_back(it.value());
        }
    }
    // QHash has no fixed order, so without sorting the same groups could be listed differently
    // from one time to the next. The preview is ordered by label and does not follow the group
    // list.
    std::sort(merged.begin(), merged.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    QString text = merged.isEmpty() ? QStringLiteral("Keine zusätzlichen Kombigruppen definiert.")
                                    : merged.join(QStringLiteral(" | "));
    // Reads the field and not result_age_reference, which keeps its earlier date until accept.
    if (age_edit != nullptr) {
        text += QStringLiteral("  (Alter am %1)").arg(age_edit->date().toString(kDateFormat));
    }
    return text;
}

void GroupConfigDialog::_add_group() {
    QStringList chosen;
    for (const QListWidgetItem* item : lst_available->selectedItems()) {
        chosen.push_back(item->text());
    }
    // One value alone is no combination; the groups and the selection stay as they are, so the
    // user can add to the choice.
    if (chosen.size() < 2) {
        hooks_._show_message(QMessageBox::Information, QStringLiteral("Hinweis"),
                             QStringLiteral("Bitte mindestens zwei freie Werte auswählen."));
        return;
    }
    // The new group goes to the end, then the whole list is normalised again, as it was at
    // construction.
    explicit_groups.push_back(chosen);
    explicit_groups = core::normalize_explicit_group_config(explicit_groups, available_values);
    _reload_lists();
}

void GroupConfigDialog::_delete_group() {
    // currentRow is -1 when there is no current row; the check also keeps removeAt within the
    // list.
    const int row = lst_groups->currentRow();
    if (row < 0 || row >= explicit_groups.size()) {
        return;
    }
    // The members of the removed group turn up among the free values again, because _reload_lists
    // works out afresh what is grouped.
    explicit_groups.removeAt(row);
    _reload_lists();
}

void GroupConfigDialog::_move_group(int step) {
    const int row = lst_groups->currentRow();
    if (row < 0 || row >= explicit_groups.size()) {
        return;
    }
    // At the ends nothing moves: of three groups, row 0 with step -1 gives -1 and row 2 with step
    // +1 gives 3, both outside 0 to 2.
    const int target = row + step;
    if (target < 0 || target >= explicit_groups.size()) {
        return;
    }
    explicit_groups.swapItemsAt(row, target);
    _reload_lists();
    // The reload emptied the list and with it the current row; setting it to the new place lets
    // repeated clicks carry the same group further.
    lst_groups->setCurrentRow(target);
}

void GroupConfigDialog::_reset_groups() {
    // With no groups left every value is listed as free again; a chosen date stays.
    explicit_groups.clear();
    _reload_lists();
}

void GroupConfigDialog::_on_age_reference_changed(const QDate& date) {
    if (students_) {
        // Ages depend on the date, so the values are computed anew and the groups normalised
        // against them. The working list itself is replaced: going back to the earlier date starts
        // from this result, not from the groups as they were before.
        available_values = non_blank(core::get_available_group_values(*students_, basis, date));
        explicit_groups = core::normalize_explicit_group_config(explicit_groups, available_values);
    }
    // The preview names the date the groups are formed at.
    _reload_lists();
    _show_values_or_notice();
}

void GroupConfigDialog::_show_values_or_notice() {
    QString notice;
    // Values handed in without a student table bring no notice, even when there are none; the
    // lists are then shown empty.
    if (students_ && available_values.isEmpty()) {
        // Tells two causes of missing ages apart: no birthday column at all, or a column that
        // yielded no age.
        if (basis == kAlter && !core::has_birthday_column(*students_)) {
            notice = QStringLiteral("Die Ergebnisdateien enthalten keinen Geburtstag. Ohne "
                                    "Geburtstag lässt sich kein Alter berechnen; bitte eine "
                                    "andere Wertungsbasis wählen oder Ergebnisse mit "
                                    "Geburtstag laden.");
        } else if (basis == kAlter) {
            notice = QStringLiteral("Für keinen Schüler ist ein lesbarer Geburtstag angegeben; "
                                    "es lässt sich kein Alter berechnen.");
        } else {
            notice = QStringLiteral("Die Ergebnisse enthalten keine Werte für die Wertungsbasis "
                                    "„%1“.")
                         .arg(basis);
        }
    }
    // An empty notice means there is nothing to explain, so one of the two, the notice or the
    // body, is shown and the other hidden.
    values_notice->setText(notice);
    values_notice->setHidden(notice.isEmpty());
    body->setHidden(!notice.isEmpty());
}

void GroupConfigDialog::accept_and_store() {
    // The results are written only here, so cancelling leaves result_groups untouched and
    // result_age_reference at the date the dialog was opened with.
    result_groups = core::normalize_explicit_group_config(explicit_groups, available_values);
    if (age_edit != nullptr) {
        result_age_reference = age_edit->date();
    }
    accept();
}

} // namespace fxl::app
