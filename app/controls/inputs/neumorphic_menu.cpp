/*
 * Shows a list of rows in a layer that covers the whole window, and reports the row that was
 * tapped. open() finds the button's rectangle in its window and creates the layer as a child of
 * that window. MenuPlacement works out a position that puts the current row over the button, and
 * place() applies it to the container, the scrolling list and the rows, again after a resize of
 * the window. A tap on a row, a tap outside, Escape and dismiss() lead to close(), which does its
 * work once, schedules the deletion and then calls back.
 */
#include "app/controls/inputs/neumorphic_menu.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/controls/common/palette.h"
#include "app/controls/text/text_elision.h"
#include "app/controls/common/paint_helpers.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

constexpr qreal kMenuRadius = 8;
// A row's box is 4 px in from the row's sides and its content 10 px in from
// the box; the current row's check is 14 px with 8 px before it.
constexpr qreal kRowMargin = 4;
constexpr qreal kRowInset = 10;
constexpr qreal kCheckSize = 14;
constexpr qreal kCheckGap = 8;
constexpr QRgb kCurrentText = palette::kPrimary;

// The check mark of the current row, in a box of `size`.
void drawCheck(QPainter& p, const QRectF& box, const QColor& color)
{
    // The points lie on a 24 by 24 grid; in the 14 px box of a row s is about 0.58 and the pen 1.4
    // px wide.
    const qreal s = box.width() / 24.0;
    QPainterPath path;
    path.moveTo(box.left() + 4.5 * s, box.top() + 12.5 * s);
    path.lineTo(box.left() + 9.5 * s, box.top() + 17.5 * s);
    path.lineTo(box.left() + 19.5 * s, box.top() + 7 * s);
    QPen pen(color, 2.4 * s);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

class MenuRow : public QWidget {
public:
    MenuRow(const MenuItem& item, const TextStyle& style, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_item(item)
        , m_style(style)
    {
        new TapArea(this, std::move(onTap));
        // The pitch is the row's whole height, so rows placed at multiples of it touch. The gap
        // seen between them comes from the margin taken off in paintEvent().
        setFixedHeight(int(MenuPlacement::kRowPitch));
        setAttribute(Qt::WA_Hover);
    }

protected:
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // 4 px margins left and right, 1 px above and below, all inside the row.
        const QRectF box = QRectF(rect()).adjusted(kRowMargin, 1, -kRowMargin, -1);
        QColor background = Qt::transparent;
        // The current row is asked first, so it keeps its colour under the pointer and hover shows
        // on the other rows.
        if (m_item.current)
            background = QColor(0x4A, 0x4A, 0x4C);
        else if (m_hovered)
            background = QColor::fromRgba(palette::kButtonFace);
        if (background.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(background);
            p.drawRoundedRect(box, 4, 4);
        }
        const QRectF content = box.adjusted(kRowInset, 0, -kRowInset, 0);
        const QColor color = m_item.current ? QColor::fromRgba(kCurrentText) : QColor(Qt::white);
        // In a row 200 px wide the box runs from 4 to 196 and the content from 14 to 186. The
        // check takes 172 to 186, so the text of the current row ends at 164 and has 150 px; other
        // rows have 172.
        qreal textRight = content.right();
        if (m_item.current) {
            const QRectF check(content.right() - kCheckSize, content.center().y() - kCheckSize / 2, kCheckSize,
                               kCheckSize);
            drawCheck(p, check, color);
            textRight = check.left() - kCheckGap;
        }
        const QFont font = m_style.font();
        const QFontMetricsF fm(font);
        const QRectF textBox(content.left(), content.top(), std::max(0.0, textRight - content.left()), content.height());
        p.setFont(font);
        p.setPen(color);
        const QString shown = elideText(fm, m_item.text, textBox.width(), this);
        const qreal baseline = textBox.center().y() + (fm.ascent() - fm.descent()) / 2;
        p.drawText(QPointF(textBox.left(), baseline), shown);
    }

private:
    void setHovered(bool on) { repaintOnChange(this, m_hovered, on); }

    MenuItem m_item;
    TextStyle m_style;
    bool m_hovered = false;
};

// The rows, moved by the scroll offset inside a clipping viewport.
class MenuList : public PlacingWidget {
public:
    explicit MenuList(QWidget* parent)
        : PlacingWidget(parent)
        , m_content(new QWidget(this))
    {
    }

    QWidget* content() const { return m_content; }
    // Zero while the rows fit, never negative, so the clamp in setOffset() has a valid range.
    double maxOffset() const { return std::max(0.0, double(m_content->height()) - height()); }
    // The content's position is the scroll state itself; at y = -36 the offset is 36.
    int offset() const { return -m_content->y(); }
    void setOffset(double offset)
    {
        const int y = px(std::clamp(offset, 0.0, maxOffset()));
        m_content->move(0, -y);
    }

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        double delta = e->pixelDelta().y();
        // Devices without pixel deltas report 120 per wheel notch: with 3 scroll lines a notch
        // gives 1 * 20 * 3 = 60 px. A positive delta lowers the offset, towards the first rows.
        if (delta == 0)
            delta = e->angleDelta().y() / 120.0 * 20.0 * QGuiApplication::styleHints()->wheelScrollLines();
        setOffset(offset() - delta);
        // Accepted even at either end of the list, so that the wheel is not passed on to the
        // parent widgets.
        e->accept();
    }
    void place() override
    {
        m_content->setFixedWidth(width());
        // Setting the present offset again clamps it to the new height; a list that grew could
        // otherwise show empty space below its last row.
        setOffset(offset());
    }

private:
    QWidget* m_content;
};

// The raised face of the menu: lit for where it sits in the window, rimmed,
// grained, and casting its drop shadow.
class MenuContainer : public QWidget {
public:
    explicit MenuContainer(QWidget* parent)
        : QWidget(parent)
        , m_tracking(new GlobalRectTracking(this))
        , m_shadow(new SurfaceShadow(this))
        , m_lighting(LightingSettings::of(parent))
    {
        m_shadow->setShadows({BoxShadow{QColor::fromRgbF(0, 0, 0, 0.6f), QPointF(0, 4), 12, 0}}, kMenuRadius, true);
        // The gradient is computed from the global rectangle, so a move has to repaint as well.
        connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
        connect(m_lighting, &LightingSettings::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // Taps on the padding belong to the menu, not to the layer below.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

    void paintEvent(QPaintEvent*) override
    {
        if (!m_lighting)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath face;
        face.addRoundedRect(box, kMenuRadius, kMenuRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(m_lighting->createPhongSurfaceGradient(QColor(0x2E, 0x2E, 0x30), 0.03, m_tracking->globalRect())
                       .brushFor(box));
        p.drawPath(face);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kMenuRadius - 0.5, kMenuRadius - 0.5);
        const QImage noise = m_lighting->noiseImage();
        if (!noise.isNull()) {
            // Set after the rim, so that the grain covers the rim too but stays out of the
            // corners. Nothing is drawn after it, so clip and mode need no restoring.
            p.setClipPath(face);
            p.setCompositionMode(QPainter::CompositionMode_Overlay);
            p.fillRect(box, QBrush(noise));
        }
    }

private:
    GlobalRectTracking* m_tracking;
    SurfaceShadow* m_shadow;
    // The settings may be destroyed before the menu; paintEvent() then draws nothing.
    QPointer<LightingSettings> m_lighting;
};

} // namespace

// Puts the centre of the current row over the centre of the button, then moves the menu inside the
// window's margins and, if the rows do not fit, scrolls that row towards the middle.
MenuPlacement MenuPlacement::compute(int itemCount, int selectedIndex, const QRectF& button, double windowHeight)
{
    MenuPlacement m;
    const double n = std::max(0, itemCount);
    const double k = selectedIndex;
    m.contentHeight = n * kRowPitch + 2 * kPadding;
    const double room = std::max(0.0, windowHeight - 2 * kWindowMargin);
    // A window smaller than its two margins leaves a room of 0, and the menu gets no height.
    m.height = std::min({m.contentHeight, kMaxHeight, room});
    // The bracket is the distance from the menu's top to the row's centre: for the third row, k =
    // 2, it is the padding plus 2.5 pitches. With -1 for no current row the menu starts half a
    // pitch, less the padding, below the button's centre.
    const double wanted = button.top() + button.height() / 2 - (k * kRowPitch + kPadding + kRowPitch / 2);
    // std::clamp() needs its upper bound not to be below the lower one. In a very low window this
    // makes the top margin win.
    const double lowest = std::max(kWindowMargin, windowHeight - m.height - kWindowMargin);
    m.top = std::clamp(wanted, kWindowMargin, lowest);
    if (m.contentHeight > m.height) {
        // If the pitch were 30, the padding 5 and the height 200, row 10 would begin at 305 and
        // the offset be 305 - 85 = 220, with the row's centre at 100. For row 0 the result is
        // negative and is clamped to 0.
        const double offset = k * kRowPitch + kPadding - (m.height / 2 - kRowPitch / 2);
        m.scrollOffset = std::clamp(offset, 0.0, m.contentHeight - m.height);
    }
    return m;
}

void MenuPlacement::placeAcross(double rowWidth, const QRectF& button, double windowWidth)
{
    const double room = std::max(0.0, windowWidth - 2 * kWindowMargin);
    // Wide enough for the button and the widest row but held to the room between the margins,
    // unless the button itself is wider than that room.
    width = std::min(std::max(button.width(), rowWidth), std::max(room, button.width()));
    // A menu no wider than its button stays over it even at the window's edge.
    left = button.left();
    if (width > button.width()) {
        // First moved left as far as the right margin asks, then held at the left margin. A button
        // that starts left of that margin sets the limit with its own edge instead.
        left = std::min(left, windowWidth - kWindowMargin - width);
        left = std::max(left, std::min(button.left(), kWindowMargin));
    }
}

// The menu belongs to the window and deletes itself after closing, so a caller that keeps the
// result needs a QPointer. `onChoose` gets the index into `items`, after the menu is hidden.
NeumorphicMenu* NeumorphicMenu::open(QWidget* button, const QList<MenuItem>& items, Choose onChoose)
{
    if (!button)
        return nullptr;
    QWidget* window = button->window();
    // In the window's coordinates, because the layer fills the window and places its container in
    // the same system.
    const QRectF rect(QPointF(button->mapTo(window, QPoint(0, 0))), QSizeF(button->size()));
    return new NeumorphicMenu(window, rect, items, std::move(onChoose));
}

NeumorphicMenu::NeumorphicMenu(QWidget* window, const QRectF& button, const QList<MenuItem>& items, Choose onChoose)
    : QWidget(window)
    , m_button(button)
    , m_items(items)
    , m_onChoose(std::move(onChoose))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Has to come before place(), which takes the window's size from this layer's own width() and
    // height().
    setGeometry(window->rect());

    m_container = new MenuContainer(this);
    auto* list = new MenuList(m_container);
    m_list = list;
    TextStyle style;
    if (const auto tokens = GridProvider::maybeOf(this))
        style = tokens->textLabel();
    style.family = GridTokens::kFamily;
    style.size = 14;
    // Any row may be the current one, so each is measured with the check.
    const QFontMetricsF fm(style.font());
    for (const MenuItem& item : std::as_const(m_items)) {
        const qreal text = std::ceil(fm.horizontalAdvance(item.text));
        // A text of 100 px asks for 28 + 100 + 8 + 14 = 150 px.
        m_rowWidth = std::max(m_rowWidth, 2 * (kRowMargin + kRowInset) + text + kCheckGap + kCheckSize);
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        auto* row = new MenuRow(m_items[i], style, [this, i] { choose(int(i)); }, list->content());
        // The width of 0 is a placeholder that place() replaces once the menu's width is known.
        row->setGeometry(0, int(i * MenuPlacement::kRowPitch), 0, int(MenuPlacement::kRowPitch));
        m_rows << row;
    }
    list->content()->setFixedHeight(int(m_items.size() * MenuPlacement::kRowPitch));
    // Comes after the rows and the content's height are set, since the scroll offset is clamped
    // against that height.
    place(true);

    window->installEventFilter(this);
    // A child made under a window that is already visible stays hidden until show(); raise() puts
    // it above its siblings first. The focus is what lets Escape reach keyPressEvent().
    raise();
    show();
    m_focus.take(this, Qt::PopupFocusReason);
}

NeumorphicMenu::~NeumorphicMenu() = default;

void NeumorphicMenu::place(bool resetScroll)
{
    // If several items are marked current, the first one decides the position; with none,
    // compute() gets -1.
    int selected = -1;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].current) {
            selected = int(i);
            break;
        }
    }
    auto* list = static_cast<MenuList*>(m_list);
    // Read before the list gets its new geometry, because MenuList::place() clamps the offset and
    // the old value could be lost.
    const int keep = list->offset();
    m_placement = MenuPlacement::compute(int(m_items.size()), selected, m_button, height());
    m_placement.placeAcross(m_rowWidth, m_button, width());
    const int h = px(m_placement.height);
    m_container->setGeometry(px(m_placement.left), px(m_placement.top), int(std::ceil(m_placement.width)), h);
    const int pad = int(MenuPlacement::kPadding);
    // The padding stays outside the list, so scrolled rows are clipped before they reach the
    // container's rounded edge.
    list->setGeometry(0, pad, m_container->width(), std::max(0, h - 2 * pad));
    for (QWidget* row : std::as_const(m_rows))
        row->setFixedWidth(m_container->width());
    list->content()->setFixedWidth(m_container->width());
    // Comes last, as the offset is clamped against the list's new height.
    list->setOffset(resetScroll ? m_placement.scrollOffset : keep);
}

QRect NeumorphicMenu::menuGeometry() const
{
    return m_container->geometry();
}

int NeumorphicMenu::scrollOffset() const
{
    return static_cast<const MenuList*>(m_list)->offset();
}

int NeumorphicMenu::rowCount() const
{
    return int(m_rows.size());
}

// In the layer's coordinates with the scroll offset counted in, so a row scrolled out of view lies
// outside the list's area. An index that is not a row gives an empty rectangle.
QRect NeumorphicMenu::rowGeometry(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    QWidget* row = m_rows[index];
    return QRect(row->mapTo(this, QPoint(0, 0)), row->size());
}

void NeumorphicMenu::choose(int index)
{
    close(true, index);
}

void NeumorphicMenu::dismiss()
{
    close(false, -1);
}

void NeumorphicMenu::close(bool chosen, int index)
{
    // A listener to closed() or the end of the dropdown may call dismiss() while the menu is still
    // waiting for its deletion; the choice must not be reported twice.
    if (m_closing)
        return;
    m_closing = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // Done before hide(), because Qt moves the focus by itself when the widget that has it is
    // hidden.
    m_focus.giveBack(this);
    hide();
    // Deferred, because the call can come from inside a row's tap or a key handler of this very
    // object, which still has to return.
    deleteLater();
    // Copied because a listener to closed() may delete the menu; after the signal just this copy
    // and the parameters are used.
    const Choose onChoose = m_onChoose;
    emit closed();
    if (chosen && onChoose)
        onChoose(index);
}

bool NeumorphicMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The layer does not follow its parent's size by itself. place(false) keeps the rows where the
    // user scrolled them, and the false returned below lets the window handle its resize too.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_closing) {
        setGeometry(parentWidget()->rect());
        place(false);
    }
    return false;
}

void NeumorphicMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NeumorphicMenu::mousePressEvent(QMouseEvent* event)
{
    // The container accepts presses on the menu itself, so one that arrives here was outside it.
    m_pressedOutside = true;
    event->accept();
}

void NeumorphicMenu::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Closes on the release of a press that began out here; a release without such a press leaves
    // the menu open.
    if (m_pressedOutside)
        dismiss();
    m_pressedOutside = false;
}

} // namespace velto
