#pragma once

#include "fxl_modern/core/student_mapping.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace fxl::app {

class PageHost;

// The QR preparation page: the student lists, the mapping of their columns to the five fields
// of a QR code, and the QR sheet export with its layout options.
class QrPage final : public QWidget {
    Q_OBJECT

public:
    QrPage(PageHost& host, QWidget* parent = nullptr);

    QStringList student_files; // student lists, normalised, in the order added

    QListWidget* student_file_list = nullptr;
    QLabel* student_files_hint = nullptr;
    QComboBox* cb_map_vorname = nullptr;
    QComboBox* cb_map_nachname = nullptr;
    QComboBox* cb_map_klasse = nullptr;
    QComboBox* cb_map_geschlecht = nullptr;
    QComboBox* cb_map_geburtstag = nullptr;
    QLabel* student_mapping_hint = nullptr;
    QLineEdit* qr_output = nullptr; // requested path of the QR sheet PDF
    QCheckBox* chk_cut_guides = nullptr;
    QCheckBox* chk_split_class = nullptr;
    QComboBox* cmb_qr_per_page = nullptr; // "6" or "12"
    QPlainTextEdit* qr_hints = nullptr;   // "Hinweise", naming the codes per page chosen

    // Adds the CSV paths not listed yet; returns how many. With `refresh_mapping`, the mapping
    // combos are set again from the first list's columns when any path was taken.
    int _add_student_paths(const QStringList& paths, bool refresh_mapping = true);
    void import_student_files_via_assistant();
    void remove_selected_student_files();
    void pick_qr_output();
    // Starts the QR sheet export in the background (the service of the same name).
    void run_qr_export();
    void _on_qr_export_success(const QVariant& result);
    void _refresh_student_mapping_from_first_file();
    void auto_map_student_columns();
    void _apply_student_mapping(const core::StudentMapping& mapping);
    core::StudentMapping _current_student_mapping() const;
    void _update_student_files_status();
    void _update_student_mapping_status();

signals:
    // The lists or their mapping changed: the lists are the school's roster elsewhere too.
    void student_lists_changed(const QStringList& files, const fxl::core::StudentMapping& mapping);

private:
    void _build_qr_page();
    QWidget* _build_qr_lists_half(QWidget* parent);
    QWidget* _build_qr_output_half(QWidget* parent);
    // The five mapping combos in the order of the target fields.
    QList<QComboBox*> _mapping_combos() const;
    // The automatic mapping of the first list's columns, applied to the combos.
    void _apply_auto_mapping(const QStringList& columns);

    PageHost& host_;
};

} // namespace fxl::app
