/*
 * Measures and paints one titled box of the diagram. The owner asks for margins, box size and
 * content offset in unscaled units, multiplies them by its scale to set the geometry, and hands
 * the same scale to setScale. Painting then scales the painter, so the unscaled numbers hold there
 * too. The measuring methods read only the options and constants, so they work before the box has
 * a size.
 */
#include "app/system/overview/overview_section_box.h"

#include <QPaintEvent>
#include <QPainter>

namespace velto {
namespace {

QColor sectionFill(const QColor& tint)
{
    return lerpColor(QColor::fromRgba(0xFF323234), tint, 0.07);
}

} // namespace

// The base is initialised before m_options, so the tint is read while options is still whole; the
// move comes after.
OverviewSectionBox::OverviewSectionBox(Options options, QWidget* parent)
    : NeumorphicContainer(nullptr, sectionFill(options.tint), 6, 3, {}, parent), m_options(std::move(options))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QMarginsF OverviewSectionBox::outerMargins() const
{
    return {m_options.contentInset ? 0.0 : 4.0, 4, m_options.hugRight ? 0.0 : 4.0, 4};
}

QMarginsF OverviewSectionBox::innerSpacing() const
{
    // An inset of 20 gives 12 here and an outer left margin of 0; without one, the two are 8 and
    // 4. An inset below 8 gives 0, never a negative spacing.
    const qreal left = m_options.contentInset ? std::max(0.0, *m_options.contentInset - 8) : 8.0;
    return {left, 8, 8, 8};
}

QSizeF OverviewSectionBox::boxSize(const QSizeF& content) const
{
    const QMarginsF in = innerSpacing();
    return {in.left() + content.width() + in.right(),
            in.top() + kLabelHeight + kLabelGap + content.height() + in.bottom()};
}

QPointF OverviewSectionBox::contentOffset() const
{
    const QMarginsF in = innerSpacing();
    const qreal labelRoom = m_options.labelPosition == LabelPosition::top ? kLabelHeight + kLabelGap : 0;
    return {in.left(), in.top() + labelRoom};
}

void OverviewSectionBox::setScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    // The base class draws in widget pixels, so its radius and depth are scaled here; the
    // constructor's 6 and 3 match the initial scale of 1.
    setRadius(6 * scale);
    setDepth(3 * scale);
    update();
}

void OverviewSectionBox::paintEvent(QPaintEvent* event)
{
    NeumorphicContainer::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(m_scale, m_scale);
    const QRectF box(QPointF(0, 0), QSizeF(size()) / m_scale);
    // A tile's new line behind it repaints a small part inside, which
    // neither the outline nor the label reaches.
    const auto reached = [&](const QRectF& r) {
        return event->region().intersects(
            QRectF(r.topLeft() * m_scale, r.size() * m_scale).toAlignedRect().adjusted(-2, -2, 2, 2));
    };
    // The outline with its rounded corners lies within 7 of the edges.
    const QRectF inside = box.adjusted(7, 7, -7, -7);
    // A paint that stays within the inner area skips the outline.
    if (!QRectF(QRectF(inside.topLeft() * m_scale, inside.size() * m_scale).toRect()).contains(
            event->region().boundingRect())) {
        QColor outline = m_options.tint;
        outline.setAlphaF(0.2f);
        p.setPen(QPen(outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }

    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QMarginsF in = innerSpacing();
    const qreal left = m_options.contentInset ? 11 : in.left();
    const qreal top = m_options.labelPosition == LabelPosition::top ? in.top()
                                                                     : box.height() - in.bottom() - kLabelHeight;
    const QRectF line(left, top, box.width() - left - in.right(), kLabelHeight);
    if (!reached(line))
        return;
    p.drawText(line, Qt::AlignVCenter | (m_options.alignLabelRight ? Qt::AlignRight : Qt::AlignLeft),
               m_options.label);
}

} // namespace velto
