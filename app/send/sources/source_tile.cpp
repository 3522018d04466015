#include "app/send/sources/source_tile.h"

#include "app/controls/common/repaint_on_change.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/surfaces/global_rect_tracking.h"
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/neumorphic_surface.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velto {
namespace {

constexpr qreal kBorder = 2;
constexpr qreal kBorderRadius = 6;
constexpr qreal kFaceRadius = 4;
constexpr qreal kFaceDepth = 3;
constexpr qreal kTitleRight = 4;
constexpr qreal kTitleBelow = 8;
constexpr qreal kTitleStrength = 0.12;

// The face's content: the title's lit glyphs first, the body over them.
class TileBackdrop : public QWidget {
public:
    TileBackdrop(QString title, QWidget* body)
        : m_title(std::move(title))
        , m_tracking(new GlobalRectTracking(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(body);
        connect(m_tracking, &GlobalRectTracking::globalRectChanged, this, qOverload<>(&QWidget::update));
        // Fonts installed or removed may change the title's glyphs.
        connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] { m_titleSize = QSize(-1, -1); });
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A format line's repaint reaches no glyph of the title most times:
        // then nothing here is drawn, nor the title laid out again.
        if (m_titleSize != size()) {
            m_titleBox = titleGlyphs().boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
            m_titleSize = size();
        }
        if (!event->region().intersects(m_titleBox))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kFaceRadius, kFaceRadius);
        p.setClipPath(clip);
        const QPainterPath glyphs = titleGlyphs();
        const LightingSettings* lighting = LightingSettings::of(this);
        const QRectF box(rect());
        p.fillPath(glyphs, lighting->createPhongSurfaceGradient(QColor::fromRgba(SourceTile::kTitleBase),
                                                                 kTitleStrength, m_tracking->globalRect())
                               .brushFor(box));
    }

private:
    QPainterPath titleGlyphs() const
    {
        QFont font;
        font.setFamily(QStringLiteral("DINPro"));
        font.setPixelSize(int(SourceTile::kTitleSize));
        font.setBold(true);
        const QFontMetricsF metrics(font);
        const qreal w = metrics.horizontalAdvance(m_title);
        // The baseline sits so that the glyph box ends 8 below the bottom
        // edge: the lower part of the title is cut off.
        const QPointF origin(width() - kTitleRight - w, height() + kTitleBelow - metrics.descent());
        QPainterPath glyphs;
        glyphs.addText(origin, font, m_title);
        return glyphs;
    }

    QString m_title;
    GlobalRectTracking* m_tracking;
    // Where the title's glyphs lie, for the size they were laid out at.
    QRect m_titleBox;
    QSize m_titleSize{-1, -1};
};

} // namespace

SourceTile::SourceTile(int value, QString title, QWidget* body, QWidget* parent)
    : PlacingWidget(parent)
    , m_value(value)
    , m_title(std::move(title))
    , m_body(body)
    , m_inset(new NeumorphicInset(new TileBackdrop(m_title, body), QColor::fromRgba(kFace), kFaceRadius, kFaceDepth,
                                  {}, this))
{
    new TapArea(this, [this] { emit tapped(m_value); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SourceTile::setSelected(bool selected)
{
    repaintOnChange(this, m_selected, selected);
}

void SourceTile::place()
{
    const int b = int(kBorder);
    m_inset->setGeometry(rect().adjusted(b, b, -b, -b));
}

void SourceTile::paintEvent(QPaintEvent*)
{
    if (!m_selected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = kBorder / 2;
    p.setPen(QPen(Qt::white, kBorder));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kBorderRadius - half, kBorderRadius - half);
}

} // namespace velto
