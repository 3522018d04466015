/*
 * Draws the Posterize toggle and, beside its label, a triangle that shows a preset menu for as
 * long as the mouse is held. A press opens the menu as a child of the top-level window, moves
 * update the hovered row in window coordinates, and the release closes the menu and hands the
 * row's n and mode to the callback. The menu keeps no selection of its own: it reads hoveredRow()
 * from the button whenever it paints. setOn() recolours the face, the label and the triangle
 * together.
 */
#include "app/color/posterize_button.h"

#include "app/controls/common/icons.h"
#include "app/color/lut_posterize.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_tokens.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velto {

namespace {

const QColor kOffFace(palette::kToolFill);
const QColor kOffInk(0x9A, 0x9A, 0xA2);
const QColor kBorder(255, 255, 255, 31);

QFont labelFont()
{
    QFont font(GridTokens::kFamily);
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// The white icon in `color`.
void drawTinted(QPainter& p, const QIcon& icon, const QRectF& at, const QColor& color)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels, rounded up: 15 units at a ratio of 1.5 need 23 pixels. Setting the
    // ratio on the image below brings it back to logical size when drawn.
    QImage image(QSize(int(std::ceil(at.width() * dpr)), int(std::ceil(at.height() * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        icon.paint(&ip, image.rect());
        // SourceIn keeps the alpha of the icon already painted and replaces its colour, so the
        // fill tints only the icon's shape.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(dpr);
    p.drawImage(at.topLeft(), image);
}

class PosterizeLabel final : public QWidget {
public:
    PosterizeLabel(std::function<void()> onTap, QWidget* parent) : QWidget(parent)
    {
        new TapArea(this, std::move(onTap));
        const QFontMetricsF fm(labelFont());
        // 8 before the icon, 15 for the icon, 5 between it and the text, 4 after. paintEvent uses
        // the same offsets, so the two must change together.
        setFixedSize(int(std::ceil(8 + 15 + 5 + fm.horizontalAdvance(QStringLiteral("Posterize")) + 4)),
            int(std::ceil(5 + std::max(15.0, fm.height()) + 5)));
    }
    QColor ink;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawTinted(p, drawnIcon(Icon::columns), QRectF(8, (height() - 15) / 2.0, 15, 15), ink);
        p.setFont(labelFont());
        p.setPen(ink);
        p.drawText(QRectF(8 + 15 + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("Posterize"));
    }
};

class PresetMenu final : public QWidget {
public:
    PresetMenu(PresetDragButton* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        // The button that took the press keeps receiving the moves and the release, so the menu
        // only has to draw.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(14);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor(0, 0, 0, 115));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        p.fillPath(shape, QColor::fromRgba(palette::kDialogSurface));
        // The clip rounds the corners of a highlighted first or last row. It is lifted before the
        // border, whose outer half would otherwise be cut off.
        p.setClipPath(shape);
        p.setFont(labelFont());
        const auto& presets = posterizePresets();
        for (int i = 0; i < presets.size(); ++i) {
            const QRectF row(0, i * PresetDragButton::kRowHeight, width(), PresetDragButton::kRowHeight);
            const bool hovered = m_owner && m_owner->hoveredRow() == i;
            if (hovered)
                p.fillRect(row, QColor::fromRgba(palette::kAccent));
            p.setPen(hovered ? Qt::black : Qt::white);
            p.drawText(row.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, presets[i].label);
        }
        p.setClipping(false);
        p.setPen(QPen(kBorder, 1));
        p.drawPath(shape);
    }

private:
    // The menu belongs to the window and is deleted late, so it can outlive the button; the
    // pointer then reads null.
    QPointer<PresetDragButton> m_owner;
};

} // namespace

PresetDragButton::PresetDragButton(std::function<void(int, int)> onChoose, QWidget* parent)
    : QWidget(parent)
    , m_onChoose(std::move(onChoose))
    , m_color(kOffInk)
{
    setFixedSize(sizeHint());
}

PresetDragButton::~PresetDragButton()
{
    // The menu is not a child of the button, so it would stay on screen if it were not closed
    // here.
    closeMenu();
}

QSize PresetDragButton::sizeHint() const
{
    return {18 + 4, 18};
}

void PresetDragButton::setColor(QColor color)
{
    m_color = color;
    update();
}

void PresetDragButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawTinted(p, drawnIcon(Icon::triangleUp), QRectF(0, (height() - 18) / 2.0, 18, 18), m_color);
}

void PresetDragButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    openMenu();
}

void PresetDragButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_menu)
        hover(event->scenePosition());
}

void PresetDragButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_menu)
        return;
    // Takes the row under the release point itself, even if no move came before it.
    hover(event->scenePosition());
    // closeMenu() resets m_hovered to −1, so the row is saved first.
    const int row = m_hovered;
    closeMenu();
    const auto& presets = posterizePresets();
    // The owner may rebuild from inside the callback; call it last.
    if (row >= 0 && row < presets.size() && m_onChoose)
        m_onChoose(presets[row].n, presets[row].mode);
}

void PresetDragButton::openMenu()
{
    closeMenu();
    QWidget* top = window();
    const QPointF iconTopRight = mapTo(top, QPointF(18, (height() - 18) / 2.0));
    const double rows = double(posterizePresets().size());
    // The menu's right edge lines up with the icon's, and its bottom sits 4 px above the icon's
    // top.
    m_menuRect = QRectF(iconTopRight.x() - kMenuWidth, iconTopRight.y() - 4 - rows * kRowHeight, kMenuWidth,
        rows * kRowHeight);
    // No row is chosen yet, so a plain click without a drag onto the menu picks nothing.
    m_hovered = -1;
    auto* menu = new PresetMenu(this, top);
    menu->setGeometry(m_menuRect.toRect());
    menu->show();
    menu->raise();
    m_menu = menu;
}

void PresetDragButton::closeMenu()
{
    if (m_menu)
        m_menu->deleteLater();
    // Hidden at once: the deletion waits for the event loop.
    if (m_menu)
        m_menu->hide();
    m_menu = nullptr;
    m_hovered = -1;
    m_menuRect = {};
}

void PresetDragButton::hover(QPointF windowPos)
{
    const QRectF zone = m_menuRect.adjusted(-kMenuGrow, -kMenuGrow, kMenuGrow, kMenuGrow);
    int row = -1;
    if (zone.contains(windowPos)) {
        // floor matters above the menu: a quotient of −0.2 becomes −1 and is refused, where a
        // plain cast would give row 0. The margin around the menu therefore only helps sideways,
        // as positions above or below it fall outside the row range.
        const int r = int(std::floor((windowPos.y() - m_menuRect.top()) / kRowHeight));
        if (r >= 0 && r < posterizePresets().size())
            row = r;
    }
    if (row != m_hovered) {
        m_hovered = row;
        if (m_menu)
            m_menu->update();
    }
}

PosterizeButton::PosterizeButton(std::function<void()> onTap, std::function<void(int, int)> onPreset, QWidget* parent)
    : QWidget(parent)
    , m_tap(new PosterizeLabel(std::move(onTap), this))
    , m_preset(new PresetDragButton(std::move(onPreset), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_tap);
    row->addWidget(m_preset, 0, Qt::AlignVCenter);
    // Gives the label its first ink, which has no default of its own.
    setOn(false);
}

void PosterizeButton::setOn(bool on)
{
    m_on = on;
    const QColor ink = on ? QColor(Qt::black) : kOffInk;
    // The constructor makes m_tap a PosterizeLabel, and the cast relies on that. ink is a plain
    // field, so the label needs the explicit update() below, while setColor() repaints by itself.
    static_cast<PosterizeLabel*>(m_tap)->ink = ink;
    m_preset->setColor(ink);
    m_tap->update();
    update();
}

void PosterizeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the whole 1 px border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(m_on ? QColor::fromRgba(palette::kAccent) : kOffFace);
    p.drawRoundedRect(box, 5, 5);
}

} // namespace velto
