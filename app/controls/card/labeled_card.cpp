/*
 * Builds a card from a title line and a content widget, and starts its preset actions. The
 * constructor gathers title, buttons and trailing widget into a column whose CardLayout does both
 * measuring and placing in arrange(), so the two follow the same arithmetic. A border colour wraps
 * that column in a host that keeps the outline on top. The title's style starts from a fixed grid
 * and is replaced when the card is polished or its grid changes. The preset methods share one busy
 * flag, which turns away new actions and disables the buttons.
 */
#include "app/controls/card/labeled_card.h"

#include "app/controls/layout/grid_provider.h"
#include "app/controls/card/labeled_card_button.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/layout/arranged_layout.h"
#include "app/controls/layout/single_child_host.h"
#include "app/link/osc_path_segment.h"
#include "app/link/top_level_guard.h"
#include "app/controls/common/paint_helpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velto {
namespace {

// Used both for the drawn title and for the offset in titleTop(); a change to only one of them
// would shift the capitals from where the layout expects them.
TextStyle titleStyle(const GridTokens& t)
{
    return t.textTitle().withHeight(1.0);
}

// The outline of a bordered card, over the surface; taps pass through it.
class BorderOverlay : public QWidget {
public:
    BorderOverlay(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("LabeledCardBorder"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_colour, 1));
        p.setBrush(Qt::NoBrush);
        // A 1-pixel line whose outer edge lies 1 pixel inside the card.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    }

private:
    QColor m_colour;
};

// A bordered card's content with the outline over it, as large as the card.
class BorderedContent : public SingleChildHost {
public:
    BorderedContent(QWidget* content, QWidget* border)
        : m_border(border)
    {
        m_border->setParent(this);
        setChild(content);
        // Qt puts a newly parented child on top of its siblings, so the outline is raised after
        // the content has gone in.
        m_border->raise();
    }

protected:
    void place() override
    {
        SingleChildHost::place();
        m_border->setGeometry(rect());
        m_border->raise();
    }

private:
    QWidget* m_border;
};

// The title line above the content. The title takes the free width of the
// line; the preset buttons and the trailing element follow it at the right.
class CardLayout : public ArrangedLayout {
public:
    CardLayout(QWidget* owner, QWidget* title, const QList<QWidget*>& actions, QWidget* content, bool expand)
        : ArrangedLayout(owner)
        , m_expand(expand)
    {
        setContentsMargins(0, 0, 0, 0);
        m_title = adopt(title);
        for (QWidget* w : actions) {
            if (w)
                m_actions.append(adopt(w));
        }
        if (content)
            m_content = adopt(content);
    }

    // Qt also takes an item out when its widget is deleted, and the caller then owns the item. The
    // pointers kept here must be cleared with it, or the next arrange() would use a deleted item.
    QLayoutItem* takeAt(int index) override
    {
        QLayoutItem* item = ArrangedLayout::takeAt(index);
        if (item == m_title)
            m_title = nullptr;
        if (item == m_content)
            m_content = nullptr;
        m_actions.removeAll(item);
        return item;
    }

    // Measures down to the capitals rather than to the text box, so the style's inset above them
    // is taken off the 3u. With u = 8, an inset of 4 and a font size of 20, the box starts at 24 -
    // 4 - 3.66 = 16.34. It stops at 0 so that a large font does not start above the card.
    qreal titleTop() const
    {
        const GridTokens t = tokens();
        const TextStyle style = titleStyle(t);
        const qreal top = 3 * t.u() - CapCenteredText::capTopInset(style) - 0.183 * style.fontSize();
        return std::max<qreal>(0, top);
    }

    // The tallest element sets the line, and arrange() centres the lower ones in it.
    int lineHeight() const
    {
        int h = m_title ? m_title->sizeHint().height() : 0;
        for (QLayoutItem* a : m_actions)
            h = std::max(h, a->sizeHint().height());
        return h;
    }

    // Respects a content widget's maximum width. The inner max keeps the upper bound from falling
    // below 0, which std::clamp requires, and a negative available width gives 0.
    int contentWidth(int available) const
    {
        if (!m_content)
            return 0;
        return std::clamp(available, 0, std::max(0, m_content->maximumSize().width()));
    }

    // Returns the height needed for the width of rect. Without apply nothing moves, and only the
    // width of rect matters.
    int arrange(const QRect& rect, bool apply) const override
    {
        const GridTokens t = tokens();
        const qreal u = t.u();
        const int side = px(t.cardTitleAlignToPanelTitle());
        const int top = px(titleTop());
        const int line = lineHeight();
        if (apply) {
            // QRect::right() is the last pixel inside, so 1 is added to get an exclusive edge: a
            // 300-pixel card with a side of 12 starts at 288, and a 21-pixel button then takes 267
            // to 287.
            int right = rect.right() + 1 - side;
            // Placed from the right end inward, so the list is walked backwards to keep its first
            // element leftmost.
            for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it) {
                const QSize s = (*it)->sizeHint();
                right -= s.width();
                place(*it, QRect(right, rect.top() + top + (line - s.height()) / 2, s.width(), s.height()));
            }
            if (m_title) {
                const int left = rect.left() + side;
                // In a 300-pixel card with a side of 12 and no actions, a 280-pixel title may
                // reach 292 instead of 288; a longer one stops at the card's edge, 300.
                const QSize s = m_title->sizeHint();
                // With nothing at the line's end, a title that the side space
                // would cut may run into it.
                if (m_actions.isEmpty())
                    right = std::max(right, std::min(rect.right() + 1, left + s.width()));
                place(m_title, QRect(left, rect.top() + top + (line - s.height()) / 2, std::max(0, right - left), s.height()));
            }
        }
        const int gap = px(1.5 * u);
        const int pad = px(2 * u);
        const int y = top + line + gap;
        const int width = contentWidth(rect.width() - 2 * pad);
        int h = 0;
        if (m_content) {
            // Expanding content fills what is left only when placing: of 400 pixels with y = 50
            // and a pad of 16 it gets 334. Measuring uses its own height, so the size hint does
            // not depend on the height given.
            h = m_expand && apply ? std::max(0, rect.height() - y - pad) : itemHeight(m_content, width);
            if (apply)
                place(m_content, QRect(rect.left() + pad, rect.top() + y, width, h));
        }
        return y + h + pad;
    }

    QSize sizeHint() const override
    {
        const GridTokens t = tokens();
        // The title line and the padded content each need a width; the wider one wins and the
        // height is then worked out for it.
        int line = 2 * px(t.cardTitleAlignToPanelTitle()) + (m_title ? m_title->sizeHint().width() : 0);
        for (QLayoutItem* a : m_actions)
            line += a->sizeHint().width();
        const int body = m_content ? m_content->sizeHint().width() + 2 * px(2 * t.u()) : 0;
        const int w = std::max(line, body);
        return QSize(w, heightForWidth(w));
    }

    // Lets the card be squeezed below its hint; arrange() keeps the widths and the expanding
    // height from going negative.
    QSize minimumSize() const override { return QSize(0, 0); }

    Qt::Orientations expandingDirections() const override
    {
        return m_expand ? Qt::Vertical : Qt::Orientations();
    }

private:
    // The widget becomes a child of the layout's owner, and its item joins the base class's list.
    QLayoutItem* adopt(QWidget* w)
    {
        addChildWidget(w);
        auto* item = new QWidgetItem(w);
        m_items.append(item);
        return item;
    }

    bool m_expand;
    QLayoutItem* m_title = nullptr;
    QList<QLayoutItem*> m_actions;
    QLayoutItem* m_content = nullptr;
};

} // namespace

// The base gets no child at first, because the column is only put together in the body. The 1200
// grid serves until applyTokens() reads the one the card really sits in.
LabeledCard::LabeledCard(QString title, QWidget* child, LabeledCardOptions options, QWidget* parent)
    : NeumorphicCard(nullptr, options.cardColor, parent)
    , m_title(std::move(title))
    , m_options(std::move(options))
    , m_content(child)
    , m_titleText(new OpticalLeftText(m_title, titleStyle(GridTokens(1200))))
{
    setObjectName(QStringLiteral("LabeledCard"));
    QList<QWidget*> actions;
    if (m_options.snapshotPath) {
        m_save = new LabeledCardButton(Icon::presetSave, QStringLiteral("Save preset…"));
        m_load = new LabeledCardButton(Icon::presetHistory, QStringLiteral("Load preset…"));
        m_reset = new LabeledCardButton(Icon::presetRestart, QStringLiteral("Reset to defaults"));
        connect(m_save, &TapButton::clicked, this, &LabeledCard::savePreset);
        connect(m_load, &TapButton::clicked, this, &LabeledCard::loadPreset);
        connect(m_reset, &TapButton::clicked, this, &LabeledCard::resetPreset);
        actions << m_save << m_load << m_reset;
    }
    // Added last, so it stands to the right of the preset buttons.
    if (m_options.trailing)
        actions << m_options.trailing;
    auto* column = new QWidget;
    new CardLayout(column, m_titleText, actions, child, m_options.expand);
    if (m_options.borderColor) {
        m_border = new BorderOverlay(*m_options.borderColor, nullptr);
        setChild(new BorderedContent(column, m_border));
    } else {
        setChild(column);
    }
    // A fixed vertical policy holds the card to the height its layout asks for; only an expanding
    // card takes spare height.
    setSizePolicy(QSizePolicy::Preferred, m_options.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

LabeledCard::~LabeledCard() = default;

QString LabeledCard::resolveSnapPath() const
{
    if (!m_options.snapshotPath)
        return {};
    const QString& path = *m_options.snapshotPath;
    if (path.startsWith(QLatin1Char('/')))
        return path;
    // Worked out on each call, so the result follows the card's current place among its parents.
    // Segments "input" and "2" with the path "eq" give "/input/2/eq"; with no segments it is
    // "/eq".
    QStringList parts = OscPathSegment::resolvePath(this);
    parts << path;
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

void LabeledCard::setBusy(bool busy)
{
    m_busy = busy;
    // The buttons are null on a card without a snapshot path.
    for (LabeledCardButton* b : {m_save, m_load, m_reset}) {
        if (b)
            b->setEnabled(!busy);
    }
}

void LabeledCard::savePreset()
{
    // Checked here as well as through the disabled buttons, since the method is public and can be
    // called directly.
    if (m_options.snapshotPath && !m_busy)
        spawn(runSave(this));
}

void LabeledCard::loadPreset()
{
    if (m_options.snapshotPath && !m_busy)
        spawn(runLoad(this));
}

void LabeledCard::resetPreset()
{
    if (m_options.snapshotPath && !m_busy)
        spawn(runReset(this));
}

void LabeledCard::applyTokens()
{
    m_titleText->setStyle(titleStyle(GridProvider::of(this)));
}

// Polish comes before the card is first shown, when it normally has its parents and their grid can
// be found. The event still goes on to the base class.
bool LabeledCard::event(QEvent* event)
{
    // The title follows u.
    if (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType())
        applyTokens();
    return NeumorphicCard::event(event);
}

} // namespace velto
