/*
 * Paints a lit surface around one child and keeps the result as an image, so that repaints behind
 * the child become pixel copies. paintArea() copies what it can from picture() and paints the rows
 * that meet the edge directly. A PictureKey describes what the image was made for; a differing key
 * drops it and paints another. SurfacePictures counts the bytes of the kept images, so an image
 * must be added and dropped through it or the count drifts. Lighting notices refresh the shadows
 * and repaint; a new window rectangle only repaints.
 */
#include "app/controls/surfaces/neumorphic_surface.h"

#include "app/controls/common/bounded_cache.h"
#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/surfaces/lighting_link.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/surface_shadow.h"
#include "app/controls/layout/token_layout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velto {

// The surfaces that hold a picture, and how much the pictures hold; the
// least recently used give theirs up when a new one would pass the budget.
class SurfacePictures {
public:
    static SurfacePictures& instance()
    {
        // Never deleted, so a surface destroyed late in the program's exit can still sign off
        // here.
        static auto* pictures = new SurfacePictures;
        return *pictures;
    }

    // A growing stamp: the surface with the smallest one has gone unused the longest.
    quint64 tick() { return ++m_tick; }

    // Call it once m_picture is set, since the size is read from there. The new surface is never
    // the one evicted, so a single picture stays even if it alone passes the budget.
    void added(NeumorphicSurface* surface)
    {
        m_holders.insert(surface);
        m_bytes += surface->m_picture.sizeInBytes();
        while (m_bytes > NeumorphicSurface::kPictureBudget) {
            NeumorphicSurface* oldest = nullptr;
            for (NeumorphicSurface* s : std::as_const(m_holders)) {
                if (s != surface && (!oldest || s->m_pictureUse < oldest->m_pictureUse))
                    oldest = s;
            }
            if (!oldest)
                break;
            // This calls back into removed(), which lowers m_bytes and changes m_holders; that is
            // why it comes after the loop over the set has ended.
            oldest->dropPicture();
        }
    }

    void removed(NeumorphicSurface* surface)
    {
        // The picture must still be in place here, or its bytes would stay counted. A surface that
        // is not in the set subtracts nothing, so dropping twice does no harm.
        if (m_holders.remove(surface))
            m_bytes -= surface->m_picture.sizeInBytes();
    }

private:
    QSet<NeumorphicSurface*> m_holders;
    qsizetype m_bytes = 0;
    quint64 m_tick = 0;
};

namespace {

// The largest picture of one surface, in device pixels: a quarter of the
// budget.
constexpr qsizetype kMaxPicturePixels = NeumorphicSurface::kPictureBudget / 16;

// The whole-pixel scale of a painter that only scales and moves by whole
// device pixels, or 0.
int wholePixelScale(const QTransform& device)
{
    const qreal s = device.m11();
    // Types up to TxScale include plain moves but no rotation or shear. A scale of 2 at offset
    // (20, 40) gives 2; a scale of 1.5, or an offset of 20.5, gives 0.
    if (device.type() > QTransform::TxScale || s != device.m22() || s != std::round(s) || s < 1 || s > 4)
        return 0;
    if (device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy()))
        return 0;
    return int(s);
}

} // namespace

namespace {

// The child fills the surface less its inner space, which is read at
// layout time (a panel's depends on u).
class SurfaceLayout : public TokenLayout {
public:
    explicit SurfaceLayout(NeumorphicSurface* surface)
        : TokenLayout(surface)
        , m_surface(surface)
    {
        // The inner space is added by the methods below instead, so margins here would count on
        // top of it.
        setContentsMargins(0, 0, 0, 0);
    }

    QMargins space() const
    {
        const QMarginsF m = m_surface->innerSpace();
        // Negative and non-finite values become 0, and halves round up: 7.5 gives 8.
        auto px = [](qreal v) { return std::isfinite(v) ? int(std::lround(std::max(0.0, v))) : 0; };
        return {px(m.left()), px(m.top()), px(m.right()), px(m.bottom())};
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_items.isEmpty())
            place(m_items.front(), rect.marginsRemoved(space()));
    }

    bool hasHeightForWidth() const override { return !m_items.isEmpty() && m_items.front()->hasHeightForWidth(); }
    // Needs an item, so ask hasHeightForWidth() first, which is false for an empty layout. With a
    // space of 8 on each side, a width of 100 asks the child about 84 and adds 16 to its answer.
    int heightForWidth(int width) const override
    {
        const QMargins m = space();
        return m.top() + m.bottom() + m_items.front()->heightForWidth(std::max(0, width - m.left() - m.right()));
    }

    QSize sizeHint() const override
    {
        const QMargins m = space();
        const QSize s = m_items.isEmpty() ? QSize(0, 0) : m_items.front()->sizeHint();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    QSize minimumSize() const override
    {
        const QMargins m = space();
        const QSize s = m_items.isEmpty() ? QSize(0, 0) : m_items.front()->minimumSize();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    Qt::Orientations expandingDirections() const override
    {
        return m_items.isEmpty() ? Qt::Orientations() : m_items.front()->expandingDirections();
    }

private:
    NeumorphicSurface* m_surface;
};

} // namespace

NeumorphicSurface::NeumorphicSurface(SurfaceKind kind, QWidget* child, const QColor& color, qreal radius,
                                     qreal depth, const QMarginsF& innerSpace, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(color)
    , m_radius(radius)
    , m_depth(depth)
    , m_innerSpace(innerSpace)
    , m_tracking(new GlobalRectTracking(this))
    , m_shadow(new SurfaceShadow(this))
{
    // The layout has to exist before setChild() below, which adds the child to it.
    new SurfaceLayout(this);
    connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
    m_lighting = new LightingLink(this, [this] {
        refreshShadows();
        update();
    });
    // The link does not call back for its first lookup, so the first shadows are set here, once
    // m_lighting can answer.
    refreshShadows();
    setChild(child);
}

NeumorphicSurface::~NeumorphicSurface()
{
    // Takes this surface out of the shared set, which would otherwise keep a dangling pointer.
    dropPicture();
}

void NeumorphicSurface::setChild(QWidget* child)
{
    // Without this return, setting the same child again would delete it and then add it back. The
    // surface owns its child: a replaced one is deleted.
    if (child == m_child)
        return;
    if (m_child) {
        layout()->removeWidget(m_child);
        delete m_child;
    }
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void NeumorphicSurface::setColor(const QColor& color)
{
    if (std::exchange(m_color, color) == color)
        return;
    // The shadow is told whether the colour is opaque, so a colour change concerns it too.
    refreshShadows();
    update();
}

void NeumorphicSurface::setRadius(qreal radius)
{
    if (std::exchange(m_radius, radius) == radius)
        return;
    refreshShadows();
    update();
}

void NeumorphicSurface::setDepth(qreal depth)
{
    // Depth enters only the shadows, not the painted fill, so no repaint of the surface is asked
    // for.
    if (std::exchange(m_depth, depth) != depth)
        refreshShadows();
}

void NeumorphicSurface::setInnerSpace(const QMarginsF& innerSpace)
{
    m_innerSpace = innerSpace;
    // The layout reads the inner space only when it runs, so it has to be told that its old result
    // is stale.
    layout()->invalidate();
    updateGeometry();
}

std::optional<QRectF> NeumorphicSurface::globalRect() const
{
    return m_tracking->globalRect();
}

LightingSettings* NeumorphicSurface::lighting() const
{
    return m_lighting ? m_lighting->lighting() : nullptr;
}

QList<BoxShadow> NeumorphicSurface::shadows() const
{
    LightingSettings* l = lighting();
    return l ? l->createNeumorphicShadows(m_depth, m_kind == SurfaceKind::sunken) : QList<BoxShadow>();
}

void NeumorphicSurface::refreshShadows()
{
    m_shadow->setShadows(shadows(), m_radius, m_color.alpha() == 255);
}

// Returns the kept image, remade if the key differs, or null when there is no lighting or the
// image cannot be created, as with an empty size. The pointer holds until the picture is next
// dropped.
const QImage* NeumorphicSurface::picture(const PictureKey& key)
{
    if (m_pictureKey != key) {
        dropPicture();
        LightingSettings* l = lighting();
        QImage image(key.pixels, QImage::Format_RGB32);
        if (image.isNull() || !l)
            return nullptr;
        image.fill(m_color);
        {
            // The inner block ends the painter before the image is moved away.
            QPainter ip(&image);
            ip.scale(key.dpr, key.dpr);
            paintLitSurface(ip, QRectF(rect()), m_radius, m_color, m_kind, *l, m_tracking->globalRect());
        }
        m_picture = std::move(image);
        m_pictureKey = key;
        ++m_pictureRemakes;
        SurfacePictures::instance().added(this);
    }
    // Stamped on reuse as well as on creation, which makes the eviction order one of last use, not
    // of age.
    m_pictureUse = SurfacePictures::instance().tick();
    return &m_picture;
}

void NeumorphicSurface::dropPicture()
{
    SurfacePictures::instance().removed(this);
    m_picture = QImage();
    m_pictureKey.reset();
}

void NeumorphicSurface::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    paintArea(p, event->region());
}

QRegion NeumorphicSurface::opaqueArea() const
{
    // Without lighting paintArea() draws nothing, and a translucent colour lets the background
    // through, so neither case may claim any opaque area.
    if (!lighting() || m_color.alpha() != 255)
        return {};
    return inside();
}

const QRegion& NeumorphicSurface::inside() const
{
    if (!m_inside || m_inside->size != size() || !(m_inside->radius == m_radius))
        m_inside = Inside{size(), m_radius, boxInside(size(), m_radius)};
    return m_inside->region;
}

bool NeumorphicSurface::keepsPicture(const LightingSettings& l, int scale, QSize pixels) const
{
    // The image format has no alpha, so only opaque colours qualify. The pixel product is taken in
    // qsizetype, as it could overflow an int.
    return s_keepPictures && scale > 0 && !l.isResizing() && m_color.alpha() == 255 && std::isfinite(m_radius)
           && qsizetype(pixels.width()) * pixels.height() <= kMaxPicturePixels;
}

NeumorphicSurface::PictureKey NeumorphicSurface::pictureKey(const LightingSettings& l, int scale, QSize pixels) const
{
    const std::optional<QRectF> global = m_tracking->globalRect();
    // QRectF compares fuzzily; the gradient is kept for the same place only.
    const auto samePlace = [](const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
        // An absent rectangle matches only another absent one.
        if (!a || !b)
            return !a && !b;
        return ExactReal(a->x()) == ExactReal(b->x()) && ExactReal(a->y()) == ExactReal(b->y())
            && ExactReal(a->width()) == ExactReal(b->width()) && ExactReal(a->height()) == ExactReal(b->height());
    };
    if (!m_gradient || m_gradient->resizing != l.isResizing() || m_gradient->color != m_color
        || !samePlace(m_gradient->global, global))
        m_gradient = Gradient{l.isResizing(), m_color, global,
                              l.createPhongSurfaceGradient(m_color, kSurfaceStrength, global)};
    // The gradient is part of the key, so a surface that moves in the window gets a new picture
    // when its light changes.
    return {pixels, qreal(scale), m_color.rgba(), m_radius, m_kind, m_gradient->gradient};
}

const QImage* NeumorphicSurface::keptPicture(const QPainter& p)
{
    LightingSettings* l = lighting();
    const int scale = wholePixelScale(p.deviceTransform());
    // A scale of 0 means no picture; the 1 only keeps the size usable until keepsPicture()
    // refuses.
    const QSize pixels = size() * std::max(scale, 1);
    if (!l || !keepsPicture(*l, scale, pixels))
        return nullptr;
    return picture(pictureKey(*l, scale, pixels));
}

void NeumorphicSurface::paintArea(QPainter& p, const QRegion& area)
{
    LightingSettings* l = lighting();
    if (!l)
        return;
    const std::optional<QRectF> global = m_tracking->globalRect();
    // A control that repaints on the surface repaints the surface behind
    // it: that part comes from the picture, as a copy of whole device
    // pixels.
    const QTransform device = p.deviceTransform();
    const int scale = wholePixelScale(device);
    const QSize pixels = size() * std::max(scale, 1);
    const bool keep = keepsPicture(*l, scale, pixels);
    const QRegion exposed = area & rect();
    QRegion fromPicture;
    if (keep) {
        // Gradients are stepped along each span from where it starts, so a
        // row is painted directly from the same start as before, or not at
        // all: every exposed row that meets the edge is painted whole.
        QRegion rows;
        // If the exposed part touches a rounded corner in rows 0 to 11, those rows are left out of
        // the copy over their full width, and the rows below can come from the picture.
        for (const QRect& r : exposed - inside())
            rows |= QRect(0, r.top(), width(), r.height());
        fromPicture = exposed - rows;
    }
    if (!fromPicture.isEmpty()) {
        if (const QImage* pic = picture(pictureKey(*l, scale, pixels))) {
            const QPoint offset(int(device.dx()), int(device.dy()));
            // Cancels the painter's scaling, so that together with the offset one image pixel
            // lands on one device pixel.
            const QTransform toDevice = device.inverted() * p.worldTransform();
            for (const QRect& part : fromPicture) {
                // At scale 2 and offset (20, 40), a part at (10, 10) of 30 x 5 reads 60 x 10
                // pixels from (20, 20) and lands at device (40, 60).
                const QRect source(part.topLeft() * scale, part.size() * scale);
                p.save();
                // Set before the transform changes, because the part is in the surface's own
                // coordinates.
                p.setClipRect(part, Qt::IntersectClip);
                p.setWorldTransform(QTransform::fromTranslate(offset.x(), offset.y()) * toDevice);
                p.drawImage(QPointF(source.topLeft()), *pic, QRectF(source));
                p.restore();
            }
            const QRegion direct = exposed - fromPicture;
            if (direct.isEmpty())
                return;
            p.save();
            p.setClipRegion(direct, Qt::IntersectClip);
            paintLitSurface(p, QRectF(rect()), m_radius, m_color, m_kind, *l, global);
            p.restore();
            return;
        }
    }
    // Reached when nothing can be copied: during a resize, for a translucent colour, at a
    // fractional scale, or when picture() returned null.
    paintLitSurface(p, QRectF(rect()), m_radius, m_color, m_kind, *l, global);
}

} // namespace velto
