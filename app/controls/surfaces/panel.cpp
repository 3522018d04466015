/*
 * Lays out a sunken panel in one of three forms: a title line with an optional trailing element
 * above a child, a bare child, or a child laid over the height of reserved rows. Panel builds the
 * title and a content widget, gives the content a PanelLayout and then makes it its own child.
 * Measuring and placing both run through arrange(), so they share one arithmetic. Panel supplies
 * the space above and below the content, the layout the space beside the child.
 */
#include "app/controls/surfaces/panel.h"

#include "app/controls/layout/grid_provider.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/layout/arranged_layout.h"
#include "app/controls/common/paint_helpers.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

qreal lineHeight(const TextStyle& style)
{
    const QFontMetricsF fm(style.font());
    return fm.ascent() + fm.descent();
}

// Title line, trailing element and child inside the panel's inner space.
class PanelLayout : public ArrangedLayout {
public:
    PanelLayout(QWidget* owner, const PanelOptions& options, QWidget* title, QWidget* child)
        : ArrangedLayout(owner)
        , m_options(options)
    {
        setContentsMargins(0, 0, 0, 0);
        if (title) {
            addChildWidget(title);
            m_title = new QWidgetItem(title);
        }
        if (options.trailing && title) {
            addChildWidget(options.trailing);
            m_trailing = new QWidgetItem(options.trailing);
        }
        if (child) {
            addChildWidget(child);
            m_child = new QWidgetItem(child);
        }
        for (QLayoutItem* item : {m_title, m_trailing, m_child}) {
            if (item)
                m_items.append(item);
        }
    }

    // The caller of a layout's takeAt() owns the item and may delete it, so the named pointer to
    // it is cleared too; arrange() and sizeHint() would otherwise use a dead item.
    QLayoutItem* takeAt(int index) override
    {
        QLayoutItem* item = ArrangedLayout::takeAt(index);
        for (QLayoutItem** slot : {&m_title, &m_trailing, &m_child}) {
            if (*slot == item)
                *slot = nullptr;
        }
        return item;
    }

    bool reserved() const { return m_options.reservedRows.has_value(); }
    bool titled() const { return !reserved() && m_title; }

    qreal titleLine() const { return lineHeight(tokens().textPanelTitle()); }

    // Needs reservedRows to be set; a negative count is taken as zero. Two rows give the title
    // line, two label lines and 12.5u: 0.5u below the title, 5.5u for each row and u between them.
    qreal reservedHeight() const
    {
        const GridTokens t = tokens();
        const int n = std::max(0, *m_options.reservedRows);
        qreal h = titleLine() + 0.5 * t.u();
        for (int i = 0; i < n; ++i)
            h += (i > 0 ? t.u() : 0) + 5.5 * t.u() + lineHeight(t.textLabel());
        return h;
    }

    int childHeight(int width) const { return m_child ? itemHeight(m_child, width) : 0; }

    // Returns the height used; with apply false nothing is moved.
    int arrange(const QRect& rect, bool apply) const override
    {
        const qreal u = tokens().u();
        const int left = px(u), right = px(0.5 * u);
        const int childWidth = std::max(0, rect.width() - left - right);
        if (reserved()) {
            const int h = px(reservedHeight());
            if (apply && m_child)
                place(m_child, QRect(rect.left() + left, rect.top(), childWidth, h));
            return h;
        }
        int top = rect.top();
        if (titled()) {
            const int line = int(std::ceil(titleLine()));
            if (apply) {
                place(m_title, QRect(rect.left(), top, rect.width(), line));
                if (m_trailing) {
                    const QSize s = m_trailing->sizeHint();
                    // QRect::right() is left + width - 1, hence the + 1: in a 200 wide rect at 0,
                    // with right 5 and a 30 wide element, x is 165 and the element ends at 195.
                    place(m_trailing, QRect(rect.right() + 1 - right - s.width(),
                                                  top + (line - s.height()) / 2, s.width(), s.height()));
                }
            }
            top += line + px(0.5 * u);
        }
        // Only placing fills the given height. Measuring keeps to the child's own height even with
        // expand, so the answer doesn't depend on the height of the rect passed in.
        const int h = m_options.expand && apply ? std::max(0, rect.bottom() + 1 - top) : childHeight(childWidth);
        if (apply && m_child)
            place(m_child, QRect(rect.left() + left, top, childWidth, h));
        return top - rect.top() + h;
    }

    // The title spans the whole width, so only the child's width has the side spaces added: a 100
    // wide child at u = 10 asks for 115.
    QSize sizeHint() const override
    {
        const qreal u = tokens().u();
        int w = m_child ? m_child->sizeHint().width() + px(u) + px(0.5 * u) : 0;
        if (titled())
            w = std::max(w, m_title->sizeHint().width());
        return QSize(w, heightForWidth(w));
    }

    QSize minimumSize() const override { return QSize(0, 0); }

    Qt::Orientations expandingDirections() const override
    {
        return m_options.expand && !reserved() ? Qt::Vertical : Qt::Orientations();
    }

private:
    PanelOptions m_options;
    QLayoutItem* m_title = nullptr;
    QLayoutItem* m_trailing = nullptr;
    QLayoutItem* m_child = nullptr;
};

} // namespace

Panel::Panel(QWidget* child, PanelOptions options, QWidget* parent)
    : NeumorphicInset(nullptr, options.color.value_or(QColor::fromRgba(kDefaultColor)), 6, 3, {}, parent)
    , m_options(std::move(options))
    , m_content(new QWidget)
{
    // This style holds only until event() sets the one from the grid provider.
    if (m_options.title && !m_options.reservedRows) {
        m_title = new OpticalCenterText(m_options.title->toUpper(), GridTokens(1200).textPanelTitle());
        m_title->setMaxLines(1);
        m_title->setElide(true);
        m_title->setSoftWrap(false);
    }
    new PanelLayout(m_content, m_options, m_title, child);
    if (m_options.trailing && !m_title) {
        // Without a title line there is nowhere to show it.
        m_options.trailing->setParent(m_content);
        // A child widget is shown along with its parent unless it was hidden explicitly.
        m_options.trailing->hide();
    }
    // The base was given a null child because m_content is created only after the base is
    // constructed.
    setChild(m_content);
    setSizePolicy(QSizePolicy::Preferred,
                  m_options.expand && !m_options.reservedRows ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

qreal Panel::topSpace() const
{
    const GridTokens t = GridProvider::of(this);
    // By the title, not by the title line: form C keeps the titled spacing
    // even though it shows no title.
    if (m_options.title)
        return t.u() - CapCenteredText::capTopInset(t.textPanelTitle());
    return 0.5 * t.u();
}

// The sides are zero so that the title line can run the full width; PanelLayout insets the child
// itself.
QMarginsF Panel::innerSpace() const
{
    return QMarginsF(0, topSpace(), 0, 0.5 * GridProvider::of(this).u());
}

bool Panel::event(QEvent* event)
{
    // The title's style follows u.
    if (m_title && (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType()))
        m_title->setStyle(GridProvider::of(this).textPanelTitle());
    return NeumorphicInset::event(event);
}

} // namespace velto
