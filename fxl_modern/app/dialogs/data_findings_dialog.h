#pragma once

#include "fxl_modern/services/data_check.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace fxl::app {

class MessageHooks;

// The findings of the latest evaluation run: one tab per kind that has any, each with what it
// means and a table of the students concerned, and the button that saves them all as a CSV.
// Only a look: nothing here changes the evaluation.
class DataFindingsDialog final : public QDialog {
    Q_OBJECT

public:
    // `csv_path`: where "Als CSV speichern…" proposes to save.
    DataFindingsDialog(MessageHooks& hooks, const services::DataFindings& findings,
                       const QString& csv_path, QWidget* parent = nullptr);

    // Where the lists come from, and what the findings do to the evaluation.
    QLabel* intro_label = nullptr;
    // The check's own notices (lists that could not be compared); none without.
    QLabel* notice_label = nullptr;
    QTabWidget* tabs = nullptr;
    // The kind of every tab, in tab order, and its table.
    QList<services::FindingKind> tab_kinds;
    QList<QTableView*> views;
    QPushButton* btn_save = nullptr;
    // "Gespeichert: …" after a save.
    QLabel* saved_label = nullptr;

    void save_as_csv();

private:
    QWidget* _build_tab(services::FindingKind kind);

    MessageHooks& hooks_;
    services::DataFindings findings_;
    QString csv_path_;
};

} // namespace fxl::app
