/*
 * Runs a press-drag-release size picker: pressing the button applies a size at once and opens the
 * menu, dragging moves the highlight, and releasing applies the highlighted row and closes it. The
 * button handles all the mouse input and holds the state, while the menu only paints what it reads
 * back from the button. Both work from one menu rectangle in window coordinates, which open() must
 * set before it creates the menu.
 */
#include "app/send/shape/warp_tool_button.h"

#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_provider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto {

// The size menu, drawn in the window above everything else. It lets the
// pointer through: the button that opened it keeps the press.
class WarpSizeMenu : public QWidget {
public:
    static constexpr int kShadow = 14;

    WarpSizeMenu(WarpToolButton* button, QWidget* window) : QWidget(window), m_button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The widget is larger than the menu by the shadow's width on each side; paintEvent takes
        // the same margin off again to find the box.
        setGeometry(button->menuRect().adjusted(-kShadow, -kShadow, kShadow, kShadow));
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The menu is a child of the window, not of the button, so the pointer is checked before
        // use.
        if (!m_button)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        // A soft shadow in steps, darkest at the box.
        for (int i = kShadow; i > 0; i -= 2) {
            // The rectangles shrink towards the box and overlap, so their faint alphas add up: the
            // outermost, at i = 14, has alpha 0 and the last, at i = 2, about 0.06.
            QColor shade(0, 0, 0);
            shade.setAlphaF(float(0.45 * 0.16 * (1 - double(i) / kShadow)));
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), 5 + i, 5 + i);
        }
        QPainterPath shape;
        shape.addRoundedRect(box, 5, 5);
        p.fillPath(shape, QColor::fromRgba(palette::kToolFill));

        TextStyle style = GridProvider::of(m_button).textLabel();
        style.weight = 700;
        p.setFont(style.font());
        p.save();
        // Keeps the square row fills inside the box's rounded corners.
        p.setClipPath(shape);
        const QColor accent = QColor::fromRgba(palette::kAccent);
        for (int row = 0; row < int(WarpToolButton::kSizes.size()); ++row) {
            const int n = WarpToolButton::kSizes[row];
            const QRectF cell(box.left(), box.top() + row * WarpToolButton::kRowHeight, box.width(),
                              WarpToolButton::kRowHeight);
            // The highlight wins over the faint tint of the current size when both fall on one
            // row.
            const bool hot = row == m_button->highlighted();
            if (hot) {
                p.fillRect(cell, accent);
            } else if (n == m_button->meshSize()) {
                QColor faint = accent;
                faint.setAlphaF(0.18f);
                p.fillRect(cell, faint);
            }
            p.setPen(hot ? QColor(Qt::black) : QColor(Qt::white));
            p.drawText(cell, Qt::AlignCenter, QStringLiteral("%1×%1").arg(n));
        }
        p.restore();
        QColor border(255, 255, 255);
        border.setAlphaF(0.1f);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the whole 1 px stroke lies inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

private:
    QPointer<WarpToolButton> m_button;
};

WarpToolButton::WarpToolButton(std::function<void(int)> onSelect, QWidget* parent)
    : CanvasToolChip(Glyph::grid, QStringLiteral("Warp"), parent), m_onSelect(std::move(onSelect))
{
    setTrailing({}, true);
}

WarpToolButton::~WarpToolButton()
{
    // The window owns the menu as its parent, so it would otherwise stay on screen after the
    // button is gone.
    close();
}

void WarpToolButton::setState(bool selected, int meshSize)
{
    setSelected(selected);
    m_meshSize = meshSize;
    setTrailing(meshSize > 1 ? QString::number(meshSize) : QString(), true);
    // An open menu tints the row of the current size, so it has to repaint too.
    if (m_menu)
        m_menu->update();
}

int WarpToolButton::rowAt(QPointF windowPos) const
{
    if (m_menuRect.isEmpty() || !QRectF(m_menuRect).adjusted(-8, -8, 8, 8).contains(windowPos))
        return -1;
    // Rounding down matters just above the menu: a small negative quotient becomes -1 and is
    // rejected, where a plain cast would give row 0. The 8 px of slack therefore helps only at the
    // sides.
    const int row = int(std::floor((windowPos.y() - m_menuRect.top()) / kRowHeight));
    return row >= 0 && row < int(kSizes.size()) ? row : -1;
}

void WarpToolButton::open()
{
    // A mesh size of 0 or 1 counts as no mesh and becomes 4; a size of 2 or more is applied again
    // as it is.
    const int s = m_meshSize < 2 ? 4 : m_meshSize;
    // A press alone selects the tool and makes sure there is a mesh.
    if (m_onSelect)
        m_onSelect(s);
    QWidget* top = window();
    const QPoint at = mapTo(top, QPoint(0, 0));
    m_menuRect = QRect(at.x(), at.y() + height() + 4, std::max(width(), 56), kRowHeight * int(kSizes.size()));
    // The highlight starts on the applied size, so a release without a drag selects that size
    // again. A size not in the list starts with no row.
    const auto found = std::find(kSizes.begin(), kSizes.end(), s);
    m_highlighted = found == kSizes.end() ? -1 : int(found - kSizes.begin());
    close();
    m_menu = new WarpSizeMenu(this, top);
}

void WarpToolButton::close()
{
    if (m_menu)
        delete m_menu.data();
    m_menu = nullptr;
}

void WarpToolButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        open();
}

void WarpToolButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // The position is mapped to the window because the menu's rectangle is kept in those
    // coordinates.
    const int row = rowAt(mapTo(window(), event->position()));
    if (row != m_highlighted) {
        m_highlighted = row;
        if (m_menu)
            m_menu->update();
    }
}

void WarpToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Released off the rows, the highlight is -1 and the size applied by the press stays.
    if (m_highlighted >= 0 && m_onSelect)
        m_onSelect(kSizes[m_highlighted]);
    close();
    m_highlighted = -1;
}

} // namespace velto
