/*
 * Stacks a supplied control over an A/B toggle inside a sunken face and lays a painted marking
 * over both. The cell passes a tap on as groupTapped and leaves the choice of group to its owner,
 * which answers through setGroup. Gaps follow the grid unit u, so applyTokens sets them again
 * after a change of unit or parent, and the size hints must count the same gaps.
 */
#include "app/system/mixer/mixer_cell.h"

#include "app/controls/layout/grid_provider.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/system/mixer/ab_toggle.h"
#include "app/controls/common/paint_helpers.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

// Drawn over the cell; the pointer goes through to what lies below.
class CellMarking : public QWidget {
public:
    CellMarking(bool diagonal, QWidget* parent)
        : QWidget(parent)
        , m_diagonal(diagonal)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_diagonal) {
            QColor white(Qt::white);
            white.setAlphaF(0.5f);
            p.setPen(QPen(white, 1));
            p.setBrush(Qt::NoBrush);
            // The one-pixel pen is centred on its path, so the 1.5 inset draws the line between 1
            // and 2 pixels inside the edge, where the widget's bounds can't cut it.
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
            return;
        }
        QColor wash = QColor::fromRgba(MixerCell::kWash);
        wash.setAlphaF(0.07f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    bool m_diagonal;
};

} // namespace

MixerCell::MixerCell(int send, int layer, QWidget* control, FlashCounter* flash, QWidget* parent)
    : PlacingWidget(parent)
    , m_send(send)
    , m_layer(layer)
    , m_control(control)
    , m_toggle(new ABToggle(flash))
    , m_content(new QWidget)
{
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(control, 1);
    column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    m_face = new NeumorphicInset(m_content, QColor::fromRgba(kFace), 6, 3, {}, this);
    m_marking = new CellMarking(isDiagonal(), this);
    m_marking->raise();
    connect(m_toggle, &ABToggle::tapped, this, &MixerCell::groupTapped);
    applyTokens();
}

void MixerCell::setGroup(ABGroup group)
{
    m_toggle->setGroup(group);
}

void MixerCell::applyTokens()
{
    const qreal u = GridProvider::of(this).u();
    m_face->setInnerSpace(QMarginsF(0.5 * u, 0.5 * u, 0.5 * u, 0.5 * u));
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    column->setSpacing(px(0.5 * u));
    // The gap of u below the toggle.
    column->setContentsMargins(0, 0, 0, px(u));
    updateGeometry();
}

// Adds up by hand what applyTokens sets: the spacing, the margin below the toggle and the face's
// inner space at top and bottom. A gap changed there must change here too. With u = 8, and px
// keeping whole numbers, the gaps add 4 + 8 + 8 = 20 to the two heights.
int MixerCell::contentHeight() const
{
    const qreal u = GridProvider::of(this).u();
    const int control = std::max(m_control->sizeHint().height(), m_control->minimumSizeHint().height());
    return control + px(0.5 * u) + m_toggle->sizeHint().height() + px(u) + 2 * px(0.5 * u);
}

QSize MixerCell::sizeHint() const
{
    return {m_control->sizeHint().width() + px(GridProvider::of(this).u()), contentHeight()};
}

QSize MixerCell::minimumSizeHint() const
{
    // A narrow cell may squeeze its control's width down, but never asks for less height.
    return {40, contentHeight()};
}

bool MixerCell::event(QEvent* event)
{
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        applyTokens();
    return PlacingWidget::event(event);
}

void MixerCell::place()
{
    m_face->setGeometry(rect());
    m_marking->setGeometry(rect());
}

} // namespace velto
