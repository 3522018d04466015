#pragma once

#include "app/pages/scrolled_page.h"

namespace velto {

class LabeledCard;
class MixerMatrix;

// The Mixer page: one card "Mixer" holding the matrix of the three sends by
// their four layers. The diagonal cells choose each send's source; the
// others hold the picture-in-picture controls of a layer over the send,
// which reach the device whenever a cell's weight or group changes. The
// grid unit follows the page's width; the page scrolls vertically.
class MixerPage : public ScrolledPage {
    Q_OBJECT
public:
    explicit MixerPage(QWidget* parent = nullptr);

    MixerMatrix* matrix() const { return m_matrix; }
    LabeledCard* card() const { return m_card; }

private:
    MixerMatrix* m_matrix;
    LabeledCard* m_card;
};

} // namespace velto
