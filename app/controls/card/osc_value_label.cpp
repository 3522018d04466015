/*
 * Shows the latest value from the device as text in a framed box under a caption. The binding
 * hands each message to onOscMessage, which formats the first argument and keeps only the
 * resulting text in m_value. Sizing and painting both start from that text: boxRect measures it,
 * sizeHint builds on boxRect, and paintEvent draws into the same rectangle, so the layout and the
 * drawing agree.
 */
#include "app/controls/card/osc_value_label.h"

#include "app/controls/common/paint_helpers.h"
#include "app/controls/text/text_style.h"
#include "app/link/osc_binding.h"
#include "app/controls/text/text_elision.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velto {
namespace {

TextStyle dinStyle(qreal size, QRgb colour)
{
    TextStyle s;
    s.family = QStringLiteral("DINPro");
    s.size = size;
    s.color = QColor::fromRgba(colour);
    return s;
}

TextStyle captionStyle()
{
    return dinStyle(12, OscValueLabel::kCaptionColor);
}

TextStyle readoutStyle()
{
    return dinStyle(14, OscValueLabel::kTextColor);
}

} // namespace

// The readout starts from the member m_defaultText, because the parameter has been moved from by
// then. This relies on m_defaultText being declared before m_value in the class.
OscValueLabel::OscValueLabel(QString caption, QString defaultText, std::optional<qreal> width, QWidget* parent)
    : QWidget(parent)
    , m_caption(std::move(caption))
    , m_defaultText(std::move(defaultText))
    , m_width(width)
    , m_value(m_defaultText)
    , m_binding(new OscBinding(this, [this](const OscArgs& args) { return onOscMessage(args); }))
{
    if (m_width && std::isfinite(*m_width) && *m_width >= 0)
        setFixedWidth(ceilPx(*m_width));
    setSizePolicy(m_width ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

OscValueLabel::~OscValueLabel() = default;

QString OscValueLabel::oscAddress() const
{
    return m_binding->oscAddress();
}

QString OscValueLabel::formatValue(const OscArg& value, const QString& defaultText)
{
    if (value.isNull())
        return defaultText;
    if (!value.isReal())
        return value.isString() ? value.toString() : value.toText();
    QString text = QString::number(value.toReal(), 'f', 2);
    // Infinity and NaN format without a point and skip the trimming. Otherwise 12.50 becomes
    // "12.5", and 3.00 loses both zeros and then the point to give "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value rounds to "-0", which reads as a different
    // number from 0.
    if (text.isEmpty() || text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

OscStatus OscValueLabel::onOscMessage(const OscArgs& args)
{
    if (args.isEmpty())
        return OscStatus::error;
    const QString text = formatValue(args.front(), m_defaultText);
    // Compares texts, not numbers: 1.001 after 1.002 still reads "1" and costs no new layout or
    // repaint.
    if (text != m_value) {
        m_value = text;
        updateGeometry();
        update();
    }
    return OscStatus::ok;
}

qreal OscValueLabel::captionHeight() const
{
    return QFontMetricsF(captionStyle().font()).height();
}

QRectF OscValueLabel::boxRect() const
{
    // A text 30 px wide gives a box of 30 + 2 * 12 = 54 px. In a control fixed at 40 px the box
    // stops at 40, which leaves 16 px for the text.
    const QFontMetricsF fm(readoutStyle().font());
    qreal w = fm.horizontalAdvance(m_value) + 2 * kPadH;
    if (m_width)
        w = std::min<qreal>(w, width());
    return QRectF(0, captionHeight() + kGap, w, fm.height() + 2 * kPadV);
}

QSize OscValueLabel::sizeHint() const
{
    const QFontMetricsF capFm(captionStyle().font());
    const QRectF box = boxRect();
    const qreal w = m_width ? *m_width : std::max(capFm.horizontalAdvance(m_caption), box.width());
    // The box starts below the caption and the gap, so its bottom edge is already the full height.
    return QSize(ceilPx(w), ceilPx(box.bottom()));
}

void OscValueLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextStyle cap = captionStyle();
    p.setFont(cap.font());
    p.setPen(cap.color);
    const QFontMetricsF capFm(p.font());
    p.drawText(QPointF(0, capFm.ascent()), elideText(capFm, m_caption, width(), this));

    const QRectF box = boxRect();
    p.setPen(QPen(QColor::fromRgba(kBorderColor), 1));
    p.setBrush(QColor::fromRgba(kBoxColor));
    // Half the 1 px pen lies on either side of the path, so the inset keeps the border inside the
    // box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

    const TextStyle readout = readoutStyle();
    p.setFont(readout.font());
    p.setPen(readout.color);
    const QFontMetricsF fm(p.font());
    // A box narrower than its 24 px of padding would give a negative text width, hence the floor
    // at 0.
    const QString shown = elideText(fm, m_value, std::max<qreal>(0, box.width() - 2 * kPadH), this);
    p.drawText(QPointF(box.left() + kPadH, box.top() + kPadV + fm.ascent()), shown);
}

} // namespace velto
