#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTextEdit;

namespace fxl::app {

class DataTableModel;
class MessageHooks;

// Which import the assistant serves: results exports or student lists.
enum class ImportMode { evaluation, students };

// Modal step between picking CSV files and taking them over: previews the first file, lists
// what was recognised in it and, for student lists, lets the user map its columns. It reads
// only the first file and changes nothing outside itself; the caller adds the files after
// acceptance and, for student lists, applies result_mapping.
class ImportAssistantDialog final : public QDialog {
    Q_OBJECT

public:
    // The preview rows the table shows at most.
    static constexpr int kPreviewRows = 150;

    // The refusal of an incomplete mapping reaches the teacher through `hooks`.
    ImportAssistantDialog(MessageHooks& hooks, ImportMode mode, const QStringList& paths,
                          const core::StudentMapping& existing_mapping = {},
                          QWidget* parent = nullptr);

    const ImportMode mode;
    // The paths passed that exist and that the import takes (CSV files), in the order passed.
    QStringList files;
    // The paths passed that exist but that the import leaves out, as they are no CSV files.
    QStringList ignored;
    // The mapping chosen (students mode); a copy of the one passed otherwise.
    core::StudentMapping result_mapping;

    // The first file as read, and the same with canonical column names.
    core::DataTable raw_df;
    core::DataTable df;
    // Why the first file could not be read; empty when it was read (or there is none).
    QString read_error;

    QLabel* summary_label = nullptr;
    QTextEdit* overview_text = nullptr;
    QTableView* preview_table = nullptr;
    DataTableModel* preview_model = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_accept = nullptr;

    // Students mode only.
    QComboBox* cb_map_vorname = nullptr;
    QComboBox* cb_map_nachname = nullptr;
    QComboBox* cb_map_klasse = nullptr;
    QComboBox* cb_map_geschlecht = nullptr;
    QComboBox* cb_map_geburtstag = nullptr;
    QPushButton* btn_auto_map = nullptr;
    QLabel* mapping_hint = nullptr;

    // The five combos in the order of the target fields.
    QList<QComboBox*> mapping_combos() const;
    // The combos' texts, trimmed, by target field.
    core::StudentMapping _current_mapping() const;

    void _load_preview();
    void _apply_mapping_to_widgets();
    void _update_mapping_hint();
    void _auto_map();
    void _accept_and_store();

private:
    void _build_ui();
    QWidget* _build_mapping_box();
    QStringList _overview_lines() const;

    core::StudentMapping passed_mapping_;
    MessageHooks& hooks_;
};

} // namespace fxl::app
