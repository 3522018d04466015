#include "app/pages/return_page.h"

#include "app/color/send_color.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/layout/token_layout.h"
#include "app/send/send_texture.h"
#include "app/send/shape_card.h"
#include "app/system/adc_adjustments_card.h"
#include "app/system/return_output_format_card.h"

#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace velto {
namespace {

// The output's Shape card is send 2's: no rotation, warp or colour field.
constexpr int kShapeSend = 2;

// The page's content inside a padding of 3u on every side.
class PaddingLayout : public TokenLayout {
public:
    using TokenLayout::TokenLayout;

    int pad() const { return int(std::lround(3 * tokens().u())); }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_items.isEmpty())
            place(m_items.front(), rect.adjusted(pad(), pad(), -pad(), -pad()));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int p = pad();
        return 2 * p + (m_items.isEmpty() ? 0 : itemHeight(m_items.front(), std::max(0, width - 2 * p)));
    }
    QSize sizeHint() const override
    {
        const int p = pad();
        const QSize s = m_items.isEmpty() ? QSize() : m_items.front()->sizeHint();
        return {s.width() + 2 * p, heightForWidth(s.width() + 2 * p)};
    }
    QSize minimumSize() const override { return {2 * pad(), 2 * pad()}; }
};

// The grid tokens of the page's own width, on the theme's surface.
class ReturnPageBody : public GridProvider {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(palette::kSurface));
    }
};

} // namespace

ReturnPage::ReturnPage(QWidget* parent)
    : OscPathSegment(QStringLiteral("output"), nullptr, parent)
    , m_scroll(new QScrollArea)
    , m_shape(new Shape(kShapeSend))
    , m_color(new SendColor(true, QStringLiteral("/output/color/grade")))
    , m_texture(new SendTexture)
    , m_format(new ReturnOutputFormatCard)
    , m_adc(new AdcAdjustmentsCard)
{
    setObjectName(QStringLiteral("ReturnPage"));
    auto* lastRow = new GridRow({{m_format, 6}, {m_adc, 6}}, true);
    auto* column = new CardColumn({
        new LabeledCard(QStringLiteral("Shape"), m_shape),
        new LabeledCard(QStringLiteral("Color"), m_color),
        new LabeledCard(QStringLiteral("Texture"), m_texture),
        lastRow,
    });
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("returnPageContent"));
    new PaddingLayout(content);
    content->layout()->addWidget(column);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    QPalette colours = m_scroll->palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(palette::kSurface));
    colours.setColor(QPalette::Base, QColor::fromRgba(palette::kSurface));
    m_scroll->setPalette(colours);
    m_scroll->setWidget(content);

    auto* body = new ReturnPageBody;
    body->setChild(m_scroll);
    setChild(body);
    // The cards were made before they had the page's tokens above them.
    GridProvider::notifyDependants(m_scroll);
}

} // namespace velto
