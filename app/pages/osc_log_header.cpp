/*
 * Paints the log's title line and offers filters from its first two cells. Painting, hovering and
 * pressing all ask the shared geometry for the cells at the current width, so a resize leaves
 * nothing stale. Choosing a menu item only emits a signal; the ticks are read from the model
 * whenever a menu is about to open, so the model, not the menu, holds the filter state.
 */
#include "app/pages/osc_log_header.h"

#include "app/pages/osc_log_glyphs.h"
#include "app/controls/layout/grid_tokens.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace velto {

using namespace osc_log_style;

namespace {

// Draws each filter item's check column as a checkbox, ticked or not,
// where the platform style shows a tick on ticked items only.
class FilterMenuStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Everything but independently checkable menu items goes to the base style unchanged.
        if (element != CE_MenuItem || !item || item->checkType != QStyleOptionMenuItem::NonExclusive) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The base style draws a copy that claims not to be checkable, which gives background and
        // text but no tick of its own. The box is painted afterwards, from the original item's
        // state.
        QStyleOptionMenuItem plain(*item);
        plain.checked = false;
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        const int side = 12;
        // For an item at the origin, 24 high, the centre is at 11 and the box starts at (6.5,
        // 5.5), 11 units square. The half units put the thin outline on pixel centres, which keeps
        // it sharp.
        const QRectF box(item->rect.left() + 6.5, item->rect.center().y() - side / 2.0 + 0.5, side - 1, side - 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (item->checked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(kAccent);
            painter->drawRoundedRect(box, 2.5, 2.5);
            QPen tick(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(tick);
            painter->setBrush(Qt::NoBrush);
            const QPointF o = box.topLeft();
            painter->drawPolyline(QPolygonF{o + QPointF(2.5, 5.8), o + QPointF(4.6, 8), o + QPointF(8.6, 3)});
        } else {
            painter->setPen(QPen(item->palette.color(QPalette::Text), 1.2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box, 2.5, 2.5);
        }
        painter->restore();
    }
};

// QWidget::setStyle does not take ownership, so one style serves both menus and the application
// object owns it. The application must therefore exist before the first call.
QStyle* filterMenuStyle()
{
    static FilterMenuStyle* style = [] {
        auto* s = new FilterMenuStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

OscLogHeader::OscLogHeader(QWidget* parent)
    : QWidget(parent)
    , m_statusMenu(new QMenu(this))
    , m_directionMenu(new QMenu(this))
    , m_tip(this)
{
    // Without tracking, move events come only while a button is held, and the tips would not
    // appear on hovering.
    setMouseTracking(true);
    // The bundled face, as the program's other menus have it, not the
    // platform's default.
    QFont menuFont(GridTokens::kFamily);
    menuFont.setPixelSize(14);
    for (QMenu* menu : {m_statusMenu, m_directionMenu}) {
        menu->setStyle(filterMenuStyle());
        menu->setFont(menuFont);
    }
    // The order here and in the direction loop must match the arrays in syncTicks, which pairs
    // actions with values by position.
    for (OscStatus s : {OscStatus::ok, OscStatus::error, OscStatus::fail}) {
        QAction* a = m_statusMenu->addAction(oscStatusName(s));
        a->setCheckable(true);
        // triggered fires when the user picks an item but not on setChecked, so syncTicks can set
        // ticks without sending filter changes back.
        connect(a, &QAction::triggered, this, [this, s] { emit statusToggled(s); });
    }
    for (Direction d : {Direction::sent, Direction::received}) {
        QAction* a = m_directionMenu->addAction(directionName(d));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, d] { emit directionToggled(d); });
    }
    connect(m_statusMenu, &QMenu::aboutToShow, this, &OscLogHeader::syncTicks);
    connect(m_directionMenu, &QMenu::aboutToShow, this, &OscLogHeader::syncTicks);
}

// Overwrites the tick that a click flipped on the action itself, so a menu opens with what the
// model shows. Without a model the ticks stay as they are.
void OscLogHeader::syncTicks()
{
    if (!m_model)
        return;
    const auto statuses = m_statusMenu->actions();
    const OscStatus s[] = {OscStatus::ok, OscStatus::error, OscStatus::fail};
    // The loop runs over the menu's actions, so the array needs a value for each of them; an
    // action added without one would read past its end.
    for (int i = 0; i < statuses.size(); ++i)
        statuses[i]->setChecked(m_model->statusShown(s[i]));
    const auto directions = m_directionMenu->actions();
    const Direction d[] = {Direction::sent, Direction::received};
    for (int i = 0; i < directions.size(); ++i)
        directions[i]->setChecked(m_model->directionShown(d[i]));
}

QSize OscLogHeader::sizeHint() const
{
    return {600, OscLogGeometry::kLineHeight};
}

void OscLogHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(logFont(true));
    const QFontMetrics fm(p.font());
    static const QString labels[] = {QStringLiteral("Status"), QStringLiteral("Dir"), QStringLiteral("Time"),
        QStringLiteral("Address"), QStringLiteral("Args"), QString()};
    for (int c = 0; c < 6; ++c) {
        const QRect cell = OscLogGeometry::cellRect(OscLogColumn(c), width(), 0);
        // Set on each pass, because drawDropArrow removes the pen.
        p.setPen(kHeaderText);
        const QRect text = cell.adjusted(kCellPad, 0, -kCellPad, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(labels[c], Qt::ElideRight, text.width()));
        if (c <= 1) {
            // Measured from the full label, not the shortened one. In a cell from 24 to 64 a label
            // 30 wide puts the arrow at 67, outside the cell, so it is left out.
            const int x = text.left() + fm.horizontalAdvance(labels[c]) + 7;
            if (x < cell.right())
                drawDropArrow(p, QPointF(x, cell.center().y() + 0.5), kHeaderText);
        }
        // bottom() is the last pixel row inside the cell, so the line is not clipped. The cells
        // start after the toggle column, which gets no line.
        p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), kAccent);
    }
}

void OscLogHeader::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QRect status = OscLogGeometry::cellRect(OscLogColumn::status, width(), 0);
    const QRect dir = OscLogGeometry::cellRect(OscLogColumn::direction, width(), 0);
    if (status.contains(pos)) {
        setCursor(Qt::PointingHandCursor);
        m_tip.hover(status, QStringLiteral("Filter by status"));
    } else if (dir.contains(pos)) {
        setCursor(Qt::PointingHandCursor);
        m_tip.hover(dir, QStringLiteral("Filter by direction"));
    } else {
        unsetCursor();
        m_tip.hide();
    }
}

void OscLogHeader::leaveEvent(QEvent*)
{
    // No move event arrives once the pointer is outside, so the tip has to be hidden here too.
    m_tip.hide();
}

void OscLogHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    for (auto [column, menu] : {std::pair{OscLogColumn::status, m_statusMenu}, std::pair{OscLogColumn::direction, m_directionMenu}}) {
        const QRect cell = OscLogGeometry::cellRect(column, width(), 0);
        if (cell.contains(pos)) {
            m_tip.hide();
            // popup returns at once, and the choice arrives later through the actions' signals.
            // The menu is a window of its own, so it needs screen coordinates.
            menu->popup(mapToGlobal(cell.bottomLeft()));
            return;
        }
    }
}

} // namespace velto
