#pragma once

#include "fxl_modern/services/certificate_export.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

namespace fxl::app {

// One certificate as it will come out of the printer: a paper-coloured sheet of the form's
// size, the form's fields as light guides where the pre-printed lines are, and on top the page
// the export wrote (rendered elsewhere, transparent where nothing is printed). The A4 form,
// filled in landscape, is shown turned as it is read. Without a form it shows a short note in
// place of the sheet.
class CertificateSheetView final : public QWidget {
    Q_OBJECT

public:
    explicit CertificateSheetView(QWidget* parent = nullptr);

    // The form to draw and the page printed onto it (may be null while it is rendered).
    void set_sheet(const services::FieldProfile& profile, const QImage& page);
    // No sheet: the note stands in its place.
    void set_note(const QString& note);
    QString note() const { return note_; }
    // Where the sheet lies in the widget, in pixels, as shown (the A4 form turned); empty
    // without a form.
    QRectF sheet_rect() const;
    // The pixels an upright page image needs to fill the sheet of this form sharply on this
    // screen.
    QSize page_pixels(const services::FieldProfile& profile) const;
    // The same for a view of `widget` pixels on a screen of this device pixel ratio: usable off
    // the window thread, where the page is rendered.
    static QSize page_pixels_for(const QSize& widget, double ratio,
                                 const services::FieldProfile& profile);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The sheet's place changed (the widget was resized): the page is to be rendered anew.
    void sheet_resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF sheet_rect(const services::FieldProfile& profile) const;
    static QRectF sheet_rect_in(const QSize& widget, const services::FieldProfile& profile);
    void draw_guides(class QPainter& painter, const QRectF& sheet) const;

    std::optional<services::FieldProfile> profile_;
    QImage page_;
    QString note_;
};

} // namespace fxl::app
