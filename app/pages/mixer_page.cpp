#include "app/pages/mixer_page.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/token_layout.h"
#include "app/send/send_overlay_compact_controls.h"
#include "app/send/send_source_selector.h"
#include "app/system/mixer_matrix.h"

#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace velto {
namespace {

const QColor kSurface(0x2C, 0x2C, 0x2E);

// The page's content inside a margin of 3u on every side.
class PageMarginLayout : public TokenLayout {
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
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mixerPageContent"));
    new PageMarginLayout(content);
    content->layout()->addWidget(new CardColumn({m_card}));

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    QPalette palette = m_scroll->palette();
    palette.setColor(QPalette::Window, kSurface);
    palette.setColor(QPalette::Base, kSurface);
    m_scroll->setPalette(palette);
    m_scroll->setWidget(content);
    setChild(m_scroll);
    // The cells were made before this provider was above them.
    notifyDependants(m_scroll);
}

void MixerPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSurface);
}

} // namespace velto
