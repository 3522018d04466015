#include "app/pages/system_page.h"

#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/layout/token_layout.h"
#include "app/system/sync_settings_section.h"
#include "app/system/system_overview.h"
#include "app/system/video_format_selection.h"

#include <QFrame>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

const QColor kSurface(0x2C, 0x2C, 0x2E);

// The page's content inside a padding of 3u on every side.
class PagePaddingLayout : public TokenLayout {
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

// An empty place for a card another part of the page supplies.
QFrame* slotFrame(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    frame->setSizePolicy(policy);
    return frame;
}

} // namespace

SystemPage::SystemPage(QWidget* parent)
    : GridProvider(parent)
    , m_scroll(new QScrollArea)
    , m_overviewSlot(slotFrame(QStringLiteral("systemOverviewSlot")))
    , m_syncSlot(slotFrame(QStringLiteral("syncSettingsSlot")))
    , m_videoFormat(new VideoFormatSelectionSection)
{
    setObjectName(QStringLiteral("SystemPage"));
    m_overviewSlot->layout()->addWidget(new SystemOverview);
    m_syncSlot->layout()->addWidget(new SyncSettingsSection);
    auto* overviewRow = new GridRow({{m_overviewSlot, 12}}, true);
    m_lowerRow = new GridRow({{m_videoFormat, 7}, {m_syncSlot, 5}}, true);
    auto* column = new CardColumn({overviewRow, m_lowerRow});

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("systemPageContent"));
    new PagePaddingLayout(content);
    content->layout()->addWidget(column);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    QPalette palette = m_scroll->palette();
    palette.setColor(QPalette::Window, kSurface);
    palette.setColor(QPalette::Base, kSurface);
    m_scroll->setPalette(palette);
    m_scroll->setWidget(content);
    setChild(m_scroll);
    // The cards were made before they had this provider above them: let
    // everything measure itself again against the page's tokens.
    notifyDependants(m_scroll);
}

void SystemPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSurface);
}

} // namespace velto
