/*
 * Paints the closed dropdown and opens its menu on a tap. A choice runs from the menu through
 * choose to the owner's callback; the widget doesn't change its own shown value, so the owner has
 * to make a new dropdown to show the result. The size hints and the painting use the same chevron
 * and gap constants, so the space reserved is the space drawn in.
 */
#include "app/send/text/font_dropdown.h"

#include "app/controls/common/palette.h"

#include "app/controls/common/tap_area.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/text/text_elision.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velto {
namespace {

constexpr qreal kChevron = 8;
constexpr qreal kChevronGap = 6;
constexpr qreal kUnderGap = 4;

} // namespace

FontDropdown::FontDropdown(const GridTokens& tokens, QString valueText, QStringList entries, int currentIndex,
                           std::function<void(int)> onChosen, bool expand, QWidget* parent)
    : QWidget(parent)
    , m_tokens(tokens)
    , m_valueText(std::move(valueText))
    , m_entries(std::move(entries))
    , m_current(currentIndex)
    , m_onChosen(std::move(onChosen))
    , m_expand(expand)
{
    new TapArea(this, [this] { openMenu(); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TextStyle FontDropdown::style() const
{
    return m_tokens.textLabel().withColor(Qt::white);
}

void FontDropdown::choose(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // The owner rebuilds, and may delete us, from inside the callback.
    const auto onChosen = m_onChosen;
    // Nothing of this widget may be touched after the call, as it may be gone by then.
    if (onChosen)
        onChosen(index);
}

void FontDropdown::openMenu()
{
    // m_menu is a QPointer and turns null when the menu is destroyed, so a second tap cannot stack
    // another menu but a later one opens again.
    if (m_menu || m_entries.isEmpty())
        return;
    QList<MenuItem> rows;
    for (int i = 0; i < m_entries.size(); ++i)
        rows.append(MenuItem{m_entries[i], i == m_current});
    QPointer<FontDropdown> self(this);
    m_menu = NeumorphicMenu::open(this, rows, [self](int index) {
        if (self)
            self->choose(index);
    });
}

QSize FontDropdown::sizeHint() const
{
    const QFontMetricsF fm(style().font());
    // Measuring all entries as well as the value keeps the width steady whichever is chosen. A
    // widest text of 50 gives 50 + 6 + 8 + 2 = 66.
    qreal widest = fm.horizontalAdvance(m_valueText);
    for (const QString& e : m_entries)
        widest = std::max(widest, fm.horizontalAdvance(e));
    return {int(std::ceil(widest + kChevronGap + kChevron + 2)), int(std::ceil(fm.height() + kUnderGap + 2))};
}

QSize FontDropdown::minimumSizeHint() const
{
    const QFontMetricsF fm(style().font());
    // Room for about three characters and the chevron; paintEvent elides longer text, so a layout
    // may shrink the dropdown this far.
    return {int(std::ceil(fm.averageCharWidth() * 3 + kChevronGap + kChevron)), sizeHint().height()};
}

void FontDropdown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextStyle s = style();
    const QFontMetricsF fm(s.font());
    const qreal textRight = width() - kChevron - kChevronGap;
    p.setFont(s.font());
    p.setPen(s.color);
    p.drawText(QRectF(0, 0, textRight, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               elideText(fm, m_valueText, textRight, this));

    const qreal cy = fm.height() / 2;
    QPainterPath chevron;
    // The chevron is 8 wide and 4 high around the middle of the text: with cy = 10 it runs from y
    // = 8 to 12 and back. The inset of 1 leaves room for the round stroke ends.
    chevron.moveTo(width() - kChevron - 1, cy - kChevron / 4);
    chevron.lineTo(width() - kChevron / 2 - 1, cy + kChevron / 4);
    chevron.lineTo(width() - 1, cy - kChevron / 4);
    p.setPen(QPen(QColor::fromRgba(palette::kNoteText), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);

    // The half pixel centres the 1 px pen on a pixel row: a text height of 16 gives y = 19.5,
    // which fills row 19 sharply instead of blurring over two.
    const qreal y = fm.height() + kUnderGap - 0.5;
    p.setPen(QPen(QColor::fromRgba(kUnderline), 1));
    p.drawLine(QPointF(0, y), QPointF(width(), y));
}

} // namespace velto
