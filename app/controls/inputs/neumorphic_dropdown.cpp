/*
 * Draws a lit selector button with an optional caption and opens a menu of its items over it.
 * setLook() stores the look, the text and the rows, refreshes the two child widgets and calls
 * place(), which sizes both by one factor kept in m_scale. The children keep no look of their own:
 * they read it and the factor from the owner when they paint. Hover goes the other way, from the
 * button to the owner, which then renews the button's shadows. A tap calls showDropdownMenu(), and
 * the menu's answer comes back through chooseIndex().
 */
#include "app/controls/inputs/neumorphic_dropdown.h"

#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/surfaces/lighting_link.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/controls/common/paint_helpers.h"
#include "app/controls/common/palette.h"
#include "app/controls/text/text_elision.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr qreal kButtonRadius = 6;

// The up-down chevron, drawn in a square box.
void drawChevron(QPainter& p, const QRectF& box, const QColor& color)
{
    // The points below lie on a 24 by 24 grid. In a 12 px box s is 0.5, so at(12, 4.4) is 6 px
    // right and 2.2 px down, and the pen is 1 px wide. The two strokes mirror each other about y =
    // 12.
    const qreal s = box.width() / 24.0;
    auto at = [&box, s](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    QPen pen(color, 2 * s);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF up[] = {at(8.1, 8.3), at(12, 4.4), at(15.9, 8.3)};
    const QPointF down[] = {at(8.1, 15.7), at(12, 19.6), at(15.9, 15.7)};
    p.drawPolyline(up, 3);
    p.drawPolyline(down, 3);
}

// The button's row: inset left and right, the chevron's size, in u.
constexpr qreal kButtonRowInset = 0.8;
constexpr qreal kButtonChevron = 1.3;

// The value's text on the button.
TextStyle buttonValueStyle(const QWidget* context, const DropdownLook& look, bool enabled)
{
    TextStyle text;
    // When no tokens are found, TextStyle's defaults stand for whatever is not set below; size,
    // family and colour are set in both cases.
    if (const auto tokens = GridProvider::maybeOf(context))
        text = tokens->textLabel();
    text.size = look.fontSize;
    text.family = GridTokens::kFamily;
    text.color = enabled ? QColor(Qt::white) : QColor::fromRgba(palette::kMutedBorder);
    return text;
}

// Draws `text` vertically centred in `box`, cut with an ellipsis.
void drawLine(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style, const QWidget* by)
{
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(style.color);
    // drawText() takes the baseline, not the top. With a centre of 16, an ascent of 12 and a
    // descent of 4 the baseline is 20, and the text spans 8 to 24, centred on 16.
    const qreal baseline = box.center().y() + (fm.ascent() - fm.descent()) / 2;
    p.drawText(QPointF(box.left(), baseline), elideText(fm, text, std::max(0.0, box.width()), by));
}

} // namespace

QString formatDropdownReal(double value)
{
    // A tolerance instead of an exact test, so that a value like 59.9999999 takes the whole-number
    // path and prints as 60.
    if (std::abs(value - std::round(value)) < 1e-6)
        return QString::number(std::round(value), 'f', 0);
    QString text = QString::number(value, 'f', 2);
    // 12.999 arrives here as 13.00, loses both zeros and then the point, and shows as 13. An
    // infinite or NaN value prints without a point and stays as it is.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// --- caption -----------------------------------------------------------------

class NeumorphicDropdownBase::Caption : public QWidget {
public:
    explicit Caption(NeumorphicDropdownBase* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Worked out anew on each call from the tokens and the owner's look, so that measuring and
    // painting use the same font and neither can go stale.
    TextStyle style() const
    {
        TextStyle s;
        if (const auto tokens = GridProvider::maybeOf(this)) {
            s = tokens->textLabel();
        } else {
            s.size = 11;
            s.weight = 400;
            s.color = QColor::fromRgba(0xFFAAAAAA);
        }
        s.height = 1.0;
        // Comes last so that the disabled colour wins over both the tokens' colour and the
        // fallback.
        if (!m_owner->m_look.enabled)
            s.color = QColor::fromRgba(palette::kDisabledBorder);
        return s;
    }

    // One line without the leading above and below it, at full scale. Asked
    // on every layout pass; measured again only for a new font or label.
    QSize naturalSize() const
    {
        const QFont font = style().font();
        // A default QSize is invalid, so the first call measures; an empty label gives width 0,
        // which is valid and cached too. The scale is no part of the key, because this is the size
        // at scale 1 and place() multiplies it.
        if (m_natural.isValid() && font == m_measuredFont && m_owner->m_look.label == m_measuredLabel)
            return m_natural;
        const QFontMetricsF fm(font);
        m_natural = {int(std::ceil(fm.horizontalAdvance(m_owner->m_look.label))),
                     int(std::ceil(fm.ascent() + fm.descent()))};
        m_measuredFont = font;
        m_measuredLabel = m_owner->m_look.label;
        return m_natural;
    }
    QSize sizeHint() const override { return naturalSize(); }

protected:
    bool event(QEvent* e) override
    {
        // The tokens' font may differ after a grid change, so the parent is told that the size
        // hint may be a new one.
        if (e->type() == GridProvider::changeEventType())
            updateGeometry();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The painter is scaled rather than the font made smaller, so the text shrinks by exactly
        // the factor that place() used for the widget's size.
        p.scale(m_owner->m_scale, m_owner->m_scale);
        const TextStyle s = style();
        const QFontMetricsF fm(s.font());
        p.setFont(s.font());
        p.setPen(s.color);
        p.drawText(QPointF(0, fm.ascent()), m_owner->m_look.label);
    }

private:
    NeumorphicDropdownBase* m_owner;
    mutable QFont m_measuredFont;
    mutable QString m_measuredLabel;
    mutable QSize m_natural;
};

// --- button ------------------------------------------------------------------

class NeumorphicDropdownBase::Button : public QWidget {
public:
    explicit Button(NeumorphicDropdownBase* owner)
        : QWidget(owner)
        , m_owner(owner)
        , m_tracking(new GlobalRectTracking(this))
        , m_shadow(new SurfaceShadow(this))
        , m_lighting(new LightingLink(this, [this] { refresh(); }))
    {
        // The surface gradient depends on where the button sits, so a move needs a repaint even
        // when the size stays the same.
        connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
        new TapArea(this, [owner] { owner->showDropdownMenu(); });
        // The owner's m_button is still null here, so this sets an empty shadow list; setLook()
        // refreshes again once the pointer is there. m_shadow is declared before m_lighting, so it
        // exists by the time the link's callback can run.
        refresh();
    }

    LightingSettings* lighting() const { return m_lighting->lighting(); }

    void refresh()
    {
        m_shadow->setShadows(m_owner->buttonShadows(), kButtonRadius, true);
        update();
    }

protected:
    void enterEvent(QEnterEvent*) override { m_owner->setHovered(true); }
    void leaveEvent(QEvent*) override { m_owner->setHovered(false); }

    void paintEvent(QPaintEvent*) override
    {
        // Without lighting nothing is drawn, the text and the chevron included.
        LightingSettings* lighting = this->lighting();
        if (!lighting)
            return;
        const DropdownLook& look = m_owner->m_look;
        const bool enabled = look.enabled;
        const bool hovered = m_owner->m_hovered;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Smaller as a whole: drawn at full size into a scaled painter.
        const qreal k = m_owner->m_scale;
        // The box below is divided by k, so a zero scale has to leave first; place() sets zero
        // when the widget has no height.
        if (k <= 0)
            return;
        p.scale(k, k);
        // The widget's size in unscaled units: at k = 0.5 an 80 by 16 widget is drawn as a 160 by
        // 32 box.
        const QRectF box(QPointF(0, 0), QSizeF(size()) / k);
        QPainterPath face;
        face.addRoundedRect(box, kButtonRadius, kButtonRadius);
        // The noise below fills the whole rectangle; the clip keeps it out of the rounded corners.
        p.setClipPath(face);

        // Disabled is asked first, so a disabled button does not light up under the pointer.
        const QColor faceColor = !enabled ? QColor::fromRgba(palette::kInset)
                                 : hovered ? QColor::fromRgba(palette::kButtonHover)
                                           : QColor::fromRgba(palette::kButtonFace);
        p.setPen(Qt::NoPen);
        p.setBrush(lighting->createPhongSurfaceGradient(faceColor, enabled ? 0.04 : 0.02, m_tracking->globalRect())
                       .brushFor(box));
        p.drawPath(face);

        if (enabled) {
            const QPointF l = lighting->lightDir2D();
            const QPointF c = box.center();
            // For a light direction of (-1, 0) and a box 160 px wide, reach is (-80, 0): the rim
            // is white at the left edge, clear in the middle and dark at the right edge.
            const QPointF reach(l.x() * box.width() / 2, l.y() * box.height() / 2);
            QLinearGradient rim(c + reach, c - reach);
            rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, hovered ? 0.15f : 0.1f));
            rim.setColorAt(0.5, Qt::transparent);
            rim.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.12f));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QBrush(rim), 1));
            // A 1 px pen lies half on each side of its path. Moving the path in by 0.5 keeps the
            // whole stroke inside the clip, and the radius shrinks by as much to stay parallel to
            // the edge.
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius - 0.5, kButtonRadius - 0.5);

            const QImage noise = lighting->noiseImage();
            if (!noise.isNull()) {
                // Without save and restore the text and the chevron would be blended in overlay
                // mode too.
                p.save();
                p.setCompositionMode(QPainter::CompositionMode_Overlay);
                p.fillRect(box, QBrush(noise));
                p.restore();
            }
        }

        const qreal u = GridProvider::of(this).u();
        const qreal inset = kButtonRowInset * u;
        const qreal chevron = kButtonChevron * u;
        // With u = 10 and a box 160 px wide the inset is 8 and the chevron 13, so the chevron
        // starts at 139 and the text gets the 131 px from 8 up to it.
        const QRectF chevronBox(box.right() - inset - chevron, box.center().y() - chevron / 2, chevron, chevron);
        const TextStyle text = buttonValueStyle(this, look, enabled);
        drawLine(p, QRectF(box.left() + inset, box.top(), chevronBox.left() - box.left() - inset, box.height()),
                 m_owner->m_valueText, text, this);
        drawChevron(p, chevronBox, enabled ? QColor::fromRgba(palette::kSecondary) : QColor::fromRgba(palette::kIdleOutline));
    }

private:
    NeumorphicDropdownBase* m_owner;
    GlobalRectTracking* m_tracking;
    SurfaceShadow* m_shadow;
    LightingLink* m_lighting;
};

// --- dropdown ----------------------------------------------------------------

NeumorphicDropdownBase::NeumorphicDropdownBase(QWidget* parent)
    : PlacingWidget(parent)
{
    // The button asks for its shadows while it is being made.
    m_caption = new Caption(this);
    m_button = new Button(this);
}

namespace {
constexpr int kCaptionGap = 6;
}

// isinf() is true for both infinities; the sign test leaves the positive one, which means to take
// the free width.
bool NeumorphicDropdownBase::fillsWidth() const
{
    return std::isinf(m_look.width) && m_look.width > 0;
}

int NeumorphicDropdownBase::buttonWidth() const
{
    // Zero makes no demand: sizeHint() then rests on the caption's width, and place() uses the
    // widget's full width instead.
    if (fillsWidth())
        return 0;
    // The inset and the chevron grow with u while the text does not: a
    // large grid would leave the given width too little room for an item,
    // so the button grows to hold the widest one.
    const qreal u = GridProvider::of(this).u();
    // The enabled flag changes nothing but the colour, so measuring with true also holds for a
    // disabled button.
    const QFontMetricsF fm(buttonValueStyle(this, m_look, true).font());
    qreal widest = fm.horizontalAdvance(m_valueText);
    for (const MenuItem& item : m_items)
        widest = std::max(widest, fm.horizontalAdvance(item.text));
    // With u = 10 and a widest text of 150.2 px the sum is 150.2 + 16 + 13 = 179.2, rounded up to
    // 180, plus 1 gives 181, so a given width of 160 px grows to 181. The last pixel is slack for
    // the text.
    return std::max(px(m_look.width), int(std::ceil(widest + 2 * kButtonRowInset * u + kButtonChevron * u)) + 1);
}

QSize NeumorphicDropdownBase::sizeHint() const
{
    const QSize caption = m_look.showLabel ? m_caption->naturalSize() : QSize(0, 0);
    const int button = buttonWidth();
    const int above = m_look.showLabel ? caption.height() + kCaptionGap : 0;
    return {std::max(caption.width(), button), above + px(m_look.height)};
}

void NeumorphicDropdownBase::place()
{
    const QSize natural = sizeHint();
    // The tighter direction decides. A natural size of 160 by 52, with a caption 14 px high, in a
    // space of 120 by 26 gives 0.75 across and 0.5 down, so k is 0.5: the button starts at y = 10,
    // is 16 px high and ends at 26.
    qreal k = 1;
    if (natural.height() > height() && natural.height() > 0)
        k = std::min(k, qreal(height()) / natural.height());
    // A button that fills the width fits whatever there is, so then just the height can shrink it.
    if (!fillsWidth() && natural.width() > width() && natural.width() > 0)
        k = std::min(k, qreal(width()) / natural.width());
    k = std::max(k, 0.0);
    const bool changed = k != m_scale;
    m_scale = k;
    int y = 0;
    if (m_look.showLabel) {
        const QSize caption = m_caption->naturalSize();
        m_caption->setGeometry(0, 0, int(std::ceil(caption.width() * k)), int(std::ceil(caption.height() * k)));
        y = int(std::lround((caption.height() + kCaptionGap) * k));
    }
    const int h = int(std::lround(px(m_look.height) * k));
    const int w = fillsWidth() ? width() : int(std::lround(buttonWidth() * k));
    m_button->setGeometry(0, y, std::min(w, width()), h);
    // The children paint with m_scale. A new factor can round to the same geometry, and then
    // setGeometry() alone would bring no repaint.
    if (changed) {
        m_caption->update();
        m_button->update();
    }
}

NeumorphicDropdownBase::~NeumorphicDropdownBase()
{
    // The menu is a child of the window, not of this widget, so it would stay open after the
    // dropdown is gone. dismiss() closes it without a choice.
    if (m_menu)
        m_menu->dismiss();
}

QWidget* NeumorphicDropdownBase::button() const
{
    return m_button;
}

QList<BoxShadow> NeumorphicDropdownBase::buttonShadows() const
{
    // m_button is null while the Button constructor runs, and that constructor already asks for
    // the shadows.
    if (!m_look.enabled || !m_button || !m_button->lighting())
        return {};
    return m_button->lighting()->createNeumorphicShadows(m_hovered ? 3 : 2);
}

void NeumorphicDropdownBase::setLook(const DropdownLook& look, const QString& valueText, const QList<MenuItem>& items)
{
    // Stored before anything is refreshed, because the caption, the button and place() read these
    // members.
    m_look = look;
    m_valueText = valueText;
    m_items = items;
    m_caption->setHidden(!look.showLabel);
    m_caption->updateGeometry();
    m_caption->update();

    setSizePolicy(fillsWidth() ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->refresh();
    updateGeometry();
    // Called directly, since a new look can move the children while the widget's own size stays
    // the same.
    place();
}

void NeumorphicDropdownBase::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_button->refresh();
}

void NeumorphicDropdownBase::showDropdownMenu()
{
    // m_menu turns null by itself when the menu is deleted; until then another tap does not stack
    // a second menu on the first.
    if (!m_look.enabled || m_menu)
        return;
    // The menu announces closed() before it delivers the choice, and a listener may delete this
    // dropdown in between. The QPointer makes the callback do nothing then.
    QPointer<NeumorphicDropdownBase> self(this);
    m_menu = NeumorphicMenu::open(m_button, m_items, [self](int index) {
        if (self)
            self->chooseIndex(index);
    });
}

} // namespace velto
