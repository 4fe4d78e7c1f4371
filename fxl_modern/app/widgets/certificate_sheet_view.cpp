#include "fxl_modern/app/widgets/certificate_sheet_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <cmath>

namespace fxl::app {

namespace {

constexpr int kMargin = 10;            // room around the sheet for its shadow
const QColor kPaper(0xfb, 0xf8, 0xf0); // a warm white, as the forms' paper
const QColor kEdge(0xcf, 0xc8, 0xb8);
const QColor kShadow(0, 0, 0, 28);
const QColor kGuide(0x3b, 0x82, 0xc4, 34); // fill of a field's line
const QColor kGuideEdge(0x3b, 0x82, 0xc4, 110);
const QColor kGuideText(0x3b, 0x82, 0xc4, 170);

// Helvetica reaches this far above and below the baseline, in parts of the font size: a
// guide spans the line the field's text takes at its starting size.
constexpr double kAscent = 0.72;
constexpr double kDescent = 0.21;
constexpr double kMmPerPt = 25.4 / 72.0;

} // namespace

CertificateSheetView::CertificateSheetView(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CertificateSheetView::set_sheet(const services::FieldProfile& profile, const QImage& page) {
    profile_ = profile;
    page_ = page;
    note_.clear();
    update();
}

void CertificateSheetView::set_note(const QString& note) {
    profile_.reset();
    page_ = QImage();
    note_ = note;
    update();
}

QRectF CertificateSheetView::sheet_rect() const {
    return profile_ ? sheet_rect(*profile_) : QRectF();
}

QRectF CertificateSheetView::sheet_rect(const services::FieldProfile& profile) const {
    return sheet_rect_in(size(), profile);
}

QRectF CertificateSheetView::sheet_rect_in(const QSize& widget,
                                           const services::FieldProfile& profile) {
    QSizeF paper = services::form_size_mm(profile);
    if (profile.rotate_content) {
        paper.transpose(); // shown as the certificate is read, see paintEvent
    }
    const QRectF room =
        QRectF(QPointF(0, 0), QSizeF(widget)).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (room.width() <= 0 || room.height() <= 0) {
        return {};
    }
    const double scale = std::min(room.width() / paper.width(), room.height() / paper.height());
    // whole pixels, so that the rendered page maps onto the sheet pixel for pixel
    const QSizeF size(std::floor(paper.width() * scale), std::floor(paper.height() * scale));
    const QPointF corner(std::round(room.center().x() - size.width() / 2),
                         std::round(room.center().y() - size.height() / 2));
    return {corner, size};
}

QSize CertificateSheetView::page_pixels(const services::FieldProfile& profile) const {
    return page_pixels_for(size(), devicePixelRatioF(), profile);
}

QSize CertificateSheetView::page_pixels_for(const QSize& widget, double ratio,
                                            const services::FieldProfile& profile) {
    QSizeF sheet = sheet_rect_in(widget, profile).size();
    if (sheet.isEmpty()) {
        return {};
    }
    if (profile.rotate_content) {
        sheet.transpose(); // the page is rendered upright and turned when drawn
    }
    return QSize(static_cast<int>(std::lround(sheet.width() * ratio)),
                 static_cast<int>(std::lround(sheet.height() * ratio)));
}

QSize CertificateSheetView::sizeHint() const {
    return minimumSizeHint();
}

QSize CertificateSheetView::minimumSizeHint() const {
    return {160, 220};
}

void CertificateSheetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit sheet_resized();
}

void CertificateSheetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shown = sheet_rect();
    if (shown.isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin),
                         Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }
    painter.fillRect(shown.translated(2, 3), kShadow);
    // The A4 form is filled in landscape: its sheet is shown turned a quarter to the left (its
    // right edge up), so that the texts read across as on the certificate. Below, everything is
    // drawn on the upright sheet.
    QRectF sheet = shown;
    if (profile_->rotate_content) {
        painter.translate(shown.bottomLeft());
        painter.rotate(-90);
        sheet = QRectF(0, 0, shown.height(), shown.width());
    }
    painter.fillRect(sheet, kPaper);
    draw_guides(painter, sheet);
    if (!page_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(sheet, page_);
    }
    painter.setPen(QPen(kEdge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5));
}

void CertificateSheetView::draw_guides(QPainter& painter, const QRectF& sheet) const {
    const services::FieldProfile& profile = *profile_;
    const QSizeF paper = services::form_size_mm(profile);
    const double px_per_mm = sheet.width() / paper.width();
    // a point of the page's own system (millimetres, y upwards) in widget pixels
    const auto to_widget = [&](const QPointF& page_mm) {
        return QPointF(sheet.left() + page_mm.x() * px_per_mm,
                       sheet.top() + (paper.height() - page_mm.y()) * px_per_mm);
    };
    QFont font = painter.font();
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(2.6 * px_per_mm))));
    painter.setFont(font);
    for (const services::FormField& field : services::form_fields(profile)) {
        // The line the field's text takes, in the content system, then on the page.
        const double half = field.max_width_mm / 2;
        const double size_mm = field.font_size * kMmPerPt;
        const QPointF& at = field.position_mm;
        const QPointF a = to_widget(
            services::form_page_point_mm(profile, {at.x() - half, at.y() - kDescent * size_mm}));
        const QPointF b = to_widget(
            services::form_page_point_mm(profile, {at.x() + half, at.y() + kAscent * size_mm}));
        const QRectF box = QRectF(a, b).normalized();
        painter.setPen(QPen(kGuideEdge, 1, Qt::DashLine));
        painter.setBrush(kGuide);
        painter.drawRoundedRect(box, 2, 2);
        // the field's name at the start of its line, turned with the line on the A4 form
        painter.save();
        painter.setPen(kGuideText);
        const QPointF start = to_widget(
            services::form_page_point_mm(profile, {at.x() - half, at.y() + kAscent * size_mm}));
        painter.translate(start);
        if (profile.rotate_content) {
            painter.rotate(90);
        }
        painter.drawText(QPointF(2, -3), field.label);
        painter.restore();
    }
}

} // namespace fxl::app
