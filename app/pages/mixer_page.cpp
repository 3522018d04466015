/*
 * Fills a scrolled page with one card around the matrix, and gives the matrix the two functions
 * that make and update its cells.
 */
#include "app/pages/mixer_page.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/send_source_selector.h"
#include "app/system/mixer/mixer_matrix.h"


#include <cmath>

namespace velto {
namespace {


MixerMatrix::Parts sendParts()
{
    return {
        .makeControl = [](int send, int layer, double weight, bool inGroup) -> QWidget* {
            // Equal numbers mark the diagonal: send 1, layer 1 gets a source selector, send 1,
            // layer 2 the overlay controls.
            if (send == layer)
                return new SendSourceSelector2x2(send);
            return new SendOverlayCompactControls(send, layer, weight, inGroup);
        },
        .applyMix =
            [](QWidget* control, double weight, bool inGroup) {
                // The cast gives null for a diagonal cell's selector, which takes no weight or
                // group, so it is left alone.
                if (auto* pip = qobject_cast<SendOverlayCompactControls*>(control))
                    pip->setMix(weight, inGroup);
            },
    };
}

} // namespace

MixerPage::MixerPage(QWidget* parent)
    : ScrolledPage(parent)
    , m_matrix(new MixerMatrix(sendParts()))
    , m_card(new LabeledCard(QStringLiteral("Mixer"), m_matrix))
{
    setObjectName(QStringLiteral("MixerPage"));
    setContent(new CardColumn({m_card}), QStringLiteral("mixerPageContent"));
}

} // namespace velto
