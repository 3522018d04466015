#include "app/pages/mixer_page.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/card_column.h"
#include "app/pages/page_scroll.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/send_source_selector.h"
#include "app/system/mixer/mixer_matrix.h"

#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace velto {
namespace {


MixerMatrix::Parts sendParts()
{
    return {
        .makeControl = [](int send, int layer, double weight, bool inGroup) -> QWidget* {
            if (send == layer)
                return new SendSourceSelector2x2(send);
            return new SendOverlayCompactControls(send, layer, weight, inGroup);
        },
        .applyMix =
            [](QWidget* control, double weight, bool inGroup) {
                if (auto* pip = qobject_cast<SendOverlayCompactControls*>(control))
                    pip->setMix(weight, inGroup);
            },
    };
}

} // namespace

MixerPage::MixerPage(QWidget* parent)
    : GridProvider(parent)
    , m_scroll(new QScrollArea)
    , m_matrix(new MixerMatrix(sendParts()))
    , m_card(new LabeledCard(QStringLiteral("Mixer"), m_matrix))
{
    setObjectName(QStringLiteral("MixerPage"));
    setChild(m_scroll);
    fillPageScroll(m_scroll, new CardColumn({m_card}), QStringLiteral("mixerPageContent"));
    // The cells were made before this provider was above them.
    notifyDependants(m_scroll);
}

void MixerPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(palette::kSurface));
}

} // namespace velto
