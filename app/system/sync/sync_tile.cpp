/*
 * Draws a tile from its options and selected flag, and wires taps and lighting changes to it.
 * Painting goes from the face to the picture to the label, with the text's height measured first
 * because it decides where the picture goes. A lighting change rebuilds the shadows before asking
 * for a repaint, as they are held by a separate object.
 */
#include "app/system/sync/sync_tile.h"

#include "app/controls/common/palette.h"
#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/surfaces/lighting_link.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/system/sync/sync_painters.h"

#include <QPainter>
#include <QPainterPath>

namespace velto {

SyncTile::SyncTile(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_shadow(new SurfaceShadow(this))
{
    new TapArea(this, [this] {
        // The local copy keeps the function alive during its call, even if that call destroys the
        // tile.
        const auto onTap = m_options.onTap;
        if (onTap)
            onTap();
    });
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_lighting = new LightingLink(this, [this] {
        refreshShadows();
        update();
    });
    refreshShadows();
}

void SyncTile::setSelected(bool selected)
{
    repaintOnChange(this, m_selected, selected);
}

void SyncTile::refreshShadows()
{
    const LightingSettings* lighting = LightingSettings::of(this);
    m_shadow->setShadows(lighting->createNeumorphicShadows(4), sync::kTileRadius, true);
}

void SyncTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), sync::kTileRadius, sync::kTileRadius);
    p.setClipPath(shape);
    sync::paintTileFace(p, size(), m_selected, *LightingSettings::of(this));

    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(11);
    f.setBold(m_selected);
    // Measured after the weight is set, so the height is that of the font drawn.
    const QFontMetricsF fm(f);
    const QStringList lines = m_options.label.split(u'\n');
    const qreal labelHeight = fm.height() * qreal(lines.size());
    const QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
    const QSizeF picture = m_options.cables.isEmpty() ? sync::kLockSize : sync::kCablesSize;
    // The picture is centred in what the label leaves. With a label 28 high, the inner height of
    // 131 leaves 99, so a 68-high picture starts at y = 23.5 and the label at 111. The lower bound
    // stops a tall label from overlapping the picture; it moves down instead.
    const qreal room = std::max(picture.height(), inner.height() - labelHeight - 4);
    const QPointF origin(inner.center().x() - picture.width() / 2,
                         inner.top() + (room - picture.height()) / 2);
    p.save();
    p.translate(origin);
    if (m_options.cables.isEmpty())
        sync::paintLock(p, picture);
    else
        sync::paintCableGroup(p, picture, m_options.cables, m_options.highlighted);
    p.restore();

    p.setFont(f);
    p.setPen(m_selected ? QColor(Qt::white) : QColor::fromRgba(palette::kSecondary));
    const QRectF labelBox(inner.left(), inner.top() + room + 4, inner.width(), labelHeight);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, m_options.label);
}

} // namespace velto
