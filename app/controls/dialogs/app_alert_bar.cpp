/*
 * Lays out and paints a short message with an icon in a rounded box, and hands alerts to the
 * window's BottomBarHost. The host asks heightForWidth() for the height at a chosen width and
 * sizes the bar with it; paintEvent() later breaks the text again from the actual width. Both go
 * through layoutLines() and the widget's font, so the height and the painted lines agree as long
 * as the bar keeps the width it was measured for.
 */
#include "app/controls/dialogs/app_alert_bar.h"

#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/common/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace velto {

namespace {

constexpr int kSuccessMs = 2600;
constexpr int kErrorMs = 4200;
constexpr int kMaxLines = 3;

constexpr int kShadow = AppAlertBar::kShadow;
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kIcon = 20;
constexpr int kGap = 12;
constexpr qreal kAlertRadius = 8;

const QColor kBox(0xFF2E2F34u);
const QColor kText(palette::kBrightText);

QColor iconColor(AppAlertTone tone)
{
    return tone == AppAlertTone::success ? QColor(0xFFF0D86Au) : QColor(0xFFE89AA7u);
}

QColor borderColor(AppAlertTone tone)
{
    QColor c = tone == AppAlertTone::success ? QColor(0xFFF0D86Au) : QColor(palette::kErrorRose);
    c.setAlphaF(0.55f);
    return c;
}

QFont messageFont()
{
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(14);
    return f;
}

// All proportions come from the rectangle: at 20 wide, `w` is 2, so the ring is inset by 2 and
// drawn 2.2 thick. Success gets a tick, an error a stroke with a filled dot under it.
void paintIcon(QPainter& p, const QRectF& r, AppAlertTone tone)
{
    const QColor c = iconColor(tone);
    const qreal w = r.width() / 10.0;
    p.setPen(QPen(c, w * 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(w, w, -w, -w));
    const QPointF o = r.topLeft();
    const qreal s = r.width();
    if (tone == AppAlertTone::success) {
        QPainterPath tick;
        tick.moveTo(o + QPointF(0.30 * s, 0.52 * s));
        tick.lineTo(o + QPointF(0.44 * s, 0.66 * s));
        tick.lineTo(o + QPointF(0.70 * s, 0.38 * s));
        p.drawPath(tick);
    } else {
        p.drawLine(o + QPointF(0.5 * s, 0.28 * s), o + QPointF(0.5 * s, 0.56 * s));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(o + QPointF(0.5 * s, 0.71 * s), w * 0.75, w * 0.75);
    }
}

} // namespace

int appAlertDurationMs(AppAlertTone tone)
{
    return tone == AppAlertTone::success ? kSuccessMs : kErrorMs;
}

void showAppAlert(QWidget* context, const QString& message, AppAlertTone tone)
{
    if (auto* host = BottomBarHost::of(context))
        host->show({.message = message, .tone = tone, .policy = BarPolicy::replace,
                    .durationMs = appAlertDurationMs(tone)});
}

// The font is set on the widget because layoutLines() measures with font() and a painter opened on
// the widget starts with that same font.
AppAlertBar::AppAlertBar(const QString& message, AppAlertTone tone, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_tone(tone)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(messageFont());
}

// The width left for text: a bar 400 wide gives 400 - 16 - 32 - 20 - 12 = 320. Never below 1, so a
// very narrow bar still gives the layout a positive width.
int AppAlertBar::textWidthFor(int barWidth) const
{
    return std::max(1, barWidth - 2 * kShadow - 2 * kPadH - kIcon - kGap);
}

QStringList AppAlertBar::layoutLines(int textWidth) const
{
    QString text = m_message;
    // QTextLayout breaks lines at a line separator, not at a newline. One character replaces one,
    // so positions from the layout stay valid in `text`.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Must come before the line's start and length are used, since the width decides where the
        // line ends.
        line.setLineWidth(textWidth);
        if (lines.size() == kMaxLines - 1) {
            // The last line we show takes the rest of the text, cut to fit;
            // a line break after it cuts it as well.
            QString rest = text.mid(line.textStart());
            const qsizetype cut = rest.indexOf(QChar::LineSeparator);
            // Blank text after the break does not count, so a trailing newline adds no ellipsis.
            // With "a\nb\nc\nd" the third line starts at "c", `more` is true, and "c" is shown
            // with an ellipsis.
            const bool more = cut >= 0 && !rest.mid(cut + 1).trimmed().isEmpty();
            if (cut >= 0)
                rest.truncate(cut);
            rest = rest.trimmed();
            const QFontMetricsF fm(font());
            const QString ellipsis(QChar(0x2026));
            if (more && fm.horizontalAdvance(rest + ellipsis) <= textWidth)
                lines << rest + ellipsis;
            else if (more)
                lines << fm.elidedText(rest + QLatin1Char(' ') + ellipsis + ellipsis, Qt::ElideRight, textWidth);
            else
                lines << fm.elidedText(rest, Qt::ElideRight, textWidth);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    // Callers can count on at least one line, so an empty message still has a line's height.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QStringList AppAlertBar::visibleLines() const
{
    return layoutLines(textWidthFor(width()));
}

// The icon sets the least height: one line of text no taller than 20 gives 16 + 24 + 20 = 60.
int AppAlertBar::heightForWidth(int width) const
{
    const QFontMetricsF fm(font());
    const int lines = int(layoutLines(textWidthFor(width)).size());
    const int text = int(std::ceil(lines * fm.lineSpacing()));
    return 2 * kShadow + 2 * kPadV + std::max(kIcon, text);
}

void AppAlertBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);

    // A soft shadow: widening, fading rounded outlines, a little lower.
    p.setPen(Qt::NoPen);
    for (int i = kShadow; i >= 1; --i) {
        // The passes overlap, so this faint alpha adds up towards the box, while the outermost
        // ring gets it only once.
        QColor c(0, 0, 0, 10);
        p.setBrush(c);
        p.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), kAlertRadius + i, kAlertRadius + i);
    }

    p.setBrush(kBox);
    p.setPen(QPen(borderColor(m_tone), 1));
    // The half-pixel inset puts the 1 wide border on pixel centres, which keeps its straight edges
    // sharp.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kAlertRadius, kAlertRadius);

    const QFontMetricsF fm(font());
    const QStringList lines = visibleLines();
    const qreal textHeight = lines.size() * fm.lineSpacing();
    // The taller of icon and text fills this height and the other is centred in it, so a single
    // line sits level with the icon and a longer text has the icon at its middle.
    const qreal contentHeight = std::max<qreal>(kIcon, textHeight);
    const qreal top = box.top() + (box.height() - contentHeight) / 2;

    paintIcon(p, QRectF(box.left() + kPadH, top + (contentHeight - kIcon) / 2, kIcon, kIcon), m_tone);

    p.setPen(kText);
    const qreal x = box.left() + kPadH + kIcon + kGap;
    // drawText() takes the baseline, not the top of the line, hence the ascent.
    qreal y = top + (contentHeight - textHeight) / 2 + fm.ascent();
    for (const QString& line : lines) {
        p.drawText(QPointF(x, y), line);
        y += fm.lineSpacing();
    }
}

} // namespace velto
