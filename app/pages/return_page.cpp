#include "app/pages/return_page.h"

#include "app/color/send_color.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/pages/scrolled_page.h"
#include "app/send/effects/send_texture.h"
#include "app/send/shape/shape.h"
#include "app/system/adc/adc_adjustments_card.h"
#include "app/system/format/return_output_format_card.h"

#include <QScrollArea>

#include <cmath>

namespace velto {
namespace {

// The output's Shape card is send 2's: no rotation, warp or colour field.
constexpr int kShapeSend = 2;

} // namespace

ReturnPage::ReturnPage(QWidget* parent)
    : OscPathSegment(QStringLiteral("output"), nullptr, parent)
    , m_body(new ScrolledPage)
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
    setChild(m_body);
    // Controls bind when the content is polished: it goes in once this
    // page's segment stands above the body.
    m_body->setContent(column, QStringLiteral("returnPageContent"));
}

QScrollArea* ReturnPage::scrollArea() const
{
    return m_body->scrollArea();
}

} // namespace velto
