#include "app/pages/osc_log_tip.h"

#include "app/pages/osc_log_glyphs.h"

#include <QPainter>

#include <algorithm>

namespace velto {

using namespace osc_log_style;

namespace {

class TipBubble final : public QWidget {
public:
    TipBubble(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(tipFont());
        const QFontMetrics fm(font());
        const int w = std::min(fm.horizontalAdvance(m_text) + 16, std::max(60, parent->width() - 8));
        resize(w, fm.height() + 10);
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kTipBox);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(kTipText);
        const QFontMetrics fm(font());
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
            fm.elidedText(m_text, Qt::ElideRight, width() - 16));
    }

private:
    QString m_text;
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

void OscLogTip::show()
{
    QWidget* window = m_owner->window();
    auto* bubble = new TipBubble(m_text, window);
    // Above the cell, kept inside the window.
    const QPoint cellTop = m_owner->mapTo(window, m_cell.topLeft());
    int x = std::clamp(cellTop.x(), 4, std::max(4, window->width() - bubble->width() - 4));
    int y = cellTop.y() - bubble->height() - 2;
    if (y < 0)
        y = cellTop.y() + m_cell.height() + 2;
    bubble->move(x, y);
    bubble->show();
    bubble->raise();
    m_bubble = bubble;
}

} // namespace velto
