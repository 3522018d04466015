/*
 * Flows controls into lines that wrap at a given width. One walk gathers a line, finds its height
 * and hands each control's rectangle to a callback; it returns the height used, so measuring and
 * placing cannot disagree. The widget itself installs this layout and adds its children to it, and
 * the order of adding is the order of flow.
 */
#include "app/send/effects/control_flow.h"

#include "app/controls/layout/arranged_layout.h"

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

class ControlFlowLayout : public ArrangedLayout {
public:
    explicit ControlFlowLayout(QWidget* owner)
        : ArrangedLayout(owner)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    // The height is asked for after the width is cut, since a control that wraps inside grows
    // taller when it is narrowed.
    static QSize preferred(QLayoutItem* item, int width)
    {
        QSize s = item->sizeHint();
        s.setWidth(std::min(s.width(), width));
        if (item->hasHeightForWidth())
            s.setHeight(item->heightForWidth(s.width()));
        return s.expandedTo(QSize(0, 0));
    }

    // Lays the items out at `width` through `place`; gives the height used.
    template <typename F>
    int walk(int width, F&& place) const
    {
        const int gap = int(std::lround(tokens().u()));
        int y = 0;
        int first = 0;
        while (first < count()) {
            // Gather one line.
            QList<QSize> sizes;
            int used = 0;
            int last = first;
            for (; last < count(); ++last) {
                QLayoutItem* item = m_items[last];
                if (item->isEmpty()) {
                    // An empty item takes no room and no gap, but it holds a place in `sizes` so
                    // that sizes[i - first] still matches m_items[i].
                    sizes << QSize(0, 0);
                    continue;
                }
                const QSize s = preferred(item, width);
                const int needed = used == 0 ? s.width() : used + gap + s.width();
                // A line takes its first control whatever its width, so `last` moves on and the
                // outer loop ends. At width 100 and gap 8, controls of 40, 40 and 30 need 40, 88
                // and 126, so the third wraps.
                if (used > 0 && needed > width)
                    break;
                used = needed;
                sizes << s;
            }
            int lineHeight = 0;
            for (const QSize& s : std::as_const(sizes))
                lineHeight = std::max(lineHeight, s.height());
            if (first > 0)
                y += gap;
            int x = 0;
            for (int i = first; i < last; ++i) {
                const QSize s = sizes[i - first];
                if (m_items[i]->isEmpty())
                    continue;
                place(m_items[i], QRect(QPoint(x, y + (lineHeight - s.height()) / 2), s));
                x += s.width() + gap;
            }
            y += lineHeight;
            first = last;
        }
        return y;
    }

    // Preferred: everything on one line.
    QSize sizeHint() const override
    {
        const int gap = int(std::lround(tokens().u()));
        int w = 0;
        for (QLayoutItem* item : m_items) {
            if (!item->isEmpty())
                w += (w > 0 ? gap : 0) + item->sizeHint().width();
        }
        // The width is the exact sum of controls and gaps, so the height asked for at that width
        // is that of a single line.
        return {w, heightForWidth(w)};
    }

    QSize minimumSize() const override { return {0, 0}; }

protected:
    int arrange(const QRect& rect, bool apply) const override { return walk(rect.width(), placerAt(rect, apply)); }
};

} // namespace

ControlFlow::ControlFlow(const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
{
    new ControlFlowLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QWidget* c : children)
        addChild(c);
}

void ControlFlow::addChild(QWidget* child)
{
    layout()->addWidget(child);
}

} // namespace velto
