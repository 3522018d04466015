/*
 * Shows a hover text over a cell of the owner widget after a short rest. A call to hover() stores
 * the cell and text and starts the single-shot timer; its timeout runs show(), which builds a
 * bubble as a child of the owner's window and places it by the cell. A change of cell or text, or
 * an empty text, goes through hide(), which stops the timer and drops the bubble, so at most one
 * wait or one bubble is current.
 */
#include "app/pages/osc_log_tip.h"

#include "app/pages/osc_log_glyphs.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {

using namespace osc_log_style;

namespace {

class TipBubble final : public QWidget {
public:
    static constexpr int kPad = 8;

    TipBubble(const QString& text, QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(tipFont());
        // Text advances are fractional: a box sized from the rounded width
        // is a fraction too narrow, and the text is then cut by its last
        // letters. The box takes the width up, and only a text wider than
        // the window is cut.
        const QFontMetricsF fm(font(), this);
        // The box may span the window less 8, and the padding comes off that: a window 300 wide
        // leaves 292 - 16 = 276 for text. The floor of 60 keeps the room positive in a tiny
        // window.
        const qreal room = std::max(60, parent->width() - 8) - 2 * kPad;
        const qreal natural = fm.horizontalAdvance(text);
        m_shown = natural <= room ? text : fm.elidedText(text, Qt::ElideRight, room);
        const qreal shownWidth = natural <= room ? natural : fm.horizontalAdvance(m_shown);
        resize(int(std::ceil(shownWidth)) + 2 * kPad, QFontMetrics(font()).height() + 10);
    }
    // The text as drawn.
    const QString& shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kTipBox);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(kTipText);
        p.drawText(QRectF(rect()).adjusted(kPad, 0, -kPad, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
            m_shown);
    }

private:
    QString m_shown;
};

} // namespace

OscLogTip::OscLogTip(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    connect(&m_rest, &QTimer::timeout, this, &OscLogTip::show);
}

void OscLogTip::hover(const QRect& cell, const QString& text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    // Moves within the same cell must not restart the timer, or the tip would not appear until the
    // pointer stood quite still.
    if (cell == m_cell && text == m_text && (m_rest.isActive() || isShown()))
        return;
    hide();
    m_cell = cell;
    m_text = text;
    m_rest.start();
}

void OscLogTip::hide()
{
    m_rest.stop();
    if (m_bubble) {
        m_bubble->hide();
        m_bubble->deleteLater();
    }
    // deleteLater() leaves the object alive until the event loop runs, so the pointer is cleared
    // at once and the queries stop seeing the old bubble.
    m_bubble = nullptr;
    m_cell = {};
    m_text.clear();
}

bool OscLogTip::isShown() const
{
    return m_bubble && m_bubble->isVisible();
}

QWidget* OscLogTip::bubble() const
{
    return m_bubble;
}

QString OscLogTip::shownText() const
{
    // The cast holds because show() is the one place that sets a non-null bubble, and it makes a
    // TipBubble.
    return m_bubble ? static_cast<const TipBubble*>(m_bubble.data())->shown() : QString();
}

void OscLogTip::show()
{
    QWidget* window = m_owner->window();
    auto* bubble = new TipBubble(m_text, window);
    // Above the cell, kept inside the window.
    const QPoint cellTop = m_owner->mapTo(window, m_cell.topLeft());
    // The inner max keeps the upper bound from falling below 4, which std::clamp requires. A
    // window of 300 and a bubble of 100 allow x from 4 to 196.
    int x = std::clamp(cellTop.x(), 4, std::max(4, window->width() - bubble->width() - 4));
    // With the cell top at 10 and a bubble 24 high, y would be -16, so the bubble goes below the
    // cell instead.
    int y = cellTop.y() - bubble->height() - 2;
    if (y < 0)
        y = cellTop.y() + m_cell.height() + 2;
    bubble->move(x, y);
    bubble->show();
    bubble->raise();
    m_bubble = bubble;
}

} // namespace velto
