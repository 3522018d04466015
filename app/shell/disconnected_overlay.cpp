/*
 * Swaps a single child view over a translucent layer as the state of a VeltoDiscovery changes. The
 * discovery's changed signal runs rebuild(), which asks scrimContentFor() for the wanted view and
 * has it built from scratch out of the small painted widgets in the unnamed namespace. Control
 * flows back through taps: buttons and device rows hold a QPointer to the discovery and call it
 * under the engine's guard, and a change signalled from there can replace the very view that was
 * tapped. A view is tied to the discovery it was built for, so following another one discards it
 * even if its kind stays the same.
 */
#include "app/shell/disconnected_overlay.h"

#include "app/controls/layout/grid_tokens.h"
#include "app/controls/text/text_style.h"
#include "app/controls/common/ve_spinner.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/tap_area.h"
#include "app/link/discovery.h"
#include "app/link/shared_objects.h"
#include "engine/error_guard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto {
namespace {

const QColor kOverlayAccent(palette::kAccent);

// White at the given opacity. The division truncates: white(60) has alpha 15300 / 100 = 153 and
// white(8) has 2040 / 100 = 20. Keep percent within 0 to 100, since QColor treats an alpha above
// 255 as an invalid colour.
QColor white(int percent)
{
    return QColor(255, 255, 255, percent * 255 / 100);
}

QFont textFont(qreal size, int weight = 400, const QString& family = GridTokens::kFamily)
{
    TextStyle s;
    s.family = family;
    s.size = size;
    s.weight = weight;
    return s.font();
}

// The text is taken as plain text, so angle brackets in it show as they are. The colour goes into
// the label's own palette under WindowText, the role a QLabel draws its text with. With a null
// parent the label is adopted by the widget whose layout it is added to.
QLabel* text(const QString& t, qreal size, const QColor& colour, int weight = 400, QWidget* parent = nullptr)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(t);
    l->setFont(textFont(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

// A tap on `owner` runs `action` under the guard. The action runs from a
// copy: it may take the overlay, and this tap with it, away.
TapArea* guardedTap(QWidget* owner, std::function<void()> action)
{
    return new TapArea(owner, [action = std::move(action)] {
        const auto run = action;
        // Calling an empty std::function would throw, so a tap without an action does nothing.
        if (run)
            engine::guarded(run);
    });
}

// Wrapped text of a known width: nested layouts under-guess the height of
// wrapped labels, so each one is told its width and takes the height that
// width needs.
QLabel* paragraph(const QString& t, qreal size, const QColor& colour, int width)
{
    QLabel* l = text(t, size, colour);
    // Wrapping, font and width have to be settled before the height is asked for: without
    // wrapping, heightForWidth() would measure the text as unbroken lines and the label would be
    // cut short.
    l->setWordWrap(true);
    l->setFixedWidth(width);
    l->setMinimumHeight(l->heightForWidth(width));
    return l;
}

// The content widths of the two cards and of what sits inside the guide's.
constexpr int kPickerWidth = 420;
constexpr int kGuideWidth = 560;
constexpr int kCardPadding = 24;
// The derived widths follow the layouts below and must change with them. The picker's text gets
// 420 - 48 = 372 and the guide's 560 - 48 = 512. A step loses the 30 of its badge and the 14 of
// spacing, leaving 468; the boxed note loses 16 on each side, leaving 480.
constexpr int kPickerText = kPickerWidth - 2 * kCardPadding;
constexpr int kGuideText = kGuideWidth - 2 * kCardPadding;
constexpr int kStepText = kGuideText - 30 - 14;
constexpr int kBoxText = kGuideText - 2 * 16;

// A flat button of an icon and a label, or a label alone.
class TextButton : public QWidget {
public:
    TextButton(std::optional<Icon> icon, const QString& label, QColor colour, std::function<void()> action,
               QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_label(label)
        , m_colour(colour)
        , m_tap(guardedTap(this, std::move(action)))
    {
        setCursor(Qt::PointingHandCursor);
        setFont(textFont(14, 500));
        // The width is fixed once, from the font set just above. An icon takes 26 (18 wide and a
        // gap of 8) and the two sides 12 each, so a label 50 wide with an icon gives a button of
        // 100. paintEvent() uses the same offsets.
        const int w = QFontMetrics(font()).horizontalAdvance(m_label) + (m_icon ? 26 : 0) + 24;
        setFixedSize(w, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool pressed = m_tap->isPressed();
        if (m_hovered || pressed) {
            p.setPen(Qt::NoPen);
            QColor wash = m_colour;
            // This replaces the colour's own alpha instead of multiplying it, so a button in
            // white(60) gets the same strength of wash as an opaque one. The corner radius of 18
            // is half the height of 36, which makes the wash a pill.
            wash.setAlphaF(pressed ? 0.16 : 0.08);
            p.setBrush(wash);
            p.drawRoundedRect(QRectF(rect()), 18, 18);
        }
        qreal x = 12;
        if (m_icon) {
            paintIcon(p, *m_icon, QRectF(x, 9, 18, 18), m_colour);
            x += 26;
        }
        p.setPen(m_colour);
        p.setFont(font());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }

private:
    void setHovered(bool on)
    {
        m_hovered = on;
        update();
    }

    std::optional<Icon> m_icon;
    QString m_label;
    QColor m_colour;
    TapArea* m_tap;
    bool m_hovered = false;
};

// The button may outlive the discovery, so the action holds a QPointer, which turns null when the
// object is destroyed; a tap after that does nothing.
QWidget* demoModeButton(VeltoDiscovery* discovery)
{
    QPointer<VeltoDiscovery> d(discovery);
    auto* b = new TextButton(Icon::playCircle, QStringLiteral("Explore in demo mode"), white(60), [d] {
        if (d)
            d->enterDemoMode();
    });
    b->setObjectName(QStringLiteral("demoMode"));
    return b;
}

// A dark rounded card with a faint border and a deep shadow, which it draws
// in its own margins.
class Card : public QWidget {
public:
    // Width of the margin kept free around the visible card on each side. A widget can't paint
    // outside its own rectangle, so the shadow needs this room inside it.
    static constexpr int kShadow = 28;

    Card(QWidget* child, int maxWidth)
    {
        // The limit applies to the visible card, so the shadow margins are added to it. For the
        // picker this is 420 + 56 = 476; taking away 28 + 24 on each side leaves 372, exactly
        // kPickerText.
        setMaximumWidth(maxWidth + 2 * kShadow);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(kShadow + kCardPadding, kShadow + 22, kShadow + kCardPadding, kShadow + 22);
        l->addWidget(child);
    }

    // As wide as allowed, and as high as the wrapped text then needs: a
    // centred widget gets its size hint, not its height for width.
    QSize sizeHint() const override
    {
        const int w = maximumWidth();
        return QSize(w, layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : layout()->sizeHint().height());
    }
    // Lets the card be squeezed to 360 wide, but keeps the height worked out for the full width.
    QSize minimumSizeHint() const override { return QSize(std::min(maximumWidth(), 360), sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        p.setPen(Qt::NoPen);
        // Stacks translucent rounded rectangles from the widest to the narrowest, moved down by
        // 10. Alpha rises from 2 at i = 28 through 4 at i = 14 to 10 at i = 2, and since the
        // layers overlap, the darkness builds up towards the card. The corner radius grows with i
        // to keep the outlines parallel.
        for (int i = kShadow; i > 0; i -= 2) {
            const qreal t = 1.0 - qreal(i) / kShadow;
            p.setBrush(QColor(0, 0, 0, int(10 * t * t + 2)));
            p.drawRoundedRect(card.adjusted(-i, -i + 10, i, i + 10), 14 + i, 14 + i);
        }
        p.setBrush(QColor(0x1E, 0x1E, 0x22));
        p.setPen(QPen(white(8), 1));
        // The half-pixel inset puts the 1 wide border on pixel centres, so its straight edges stay
        // crisp instead of smearing over two pixels.
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

QWidget* titleRow(const QString& title)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(new IconWidget(Icon::lan, kOverlayAccent, 24));
    l->addWidget(text(title, 20, white(100), 700));
    l->addStretch();
    return row;
}

// The guide's small heading: a dimmed icon and the bold title beside it.
QWidget* heading(Icon icon, const QString& title, qreal size)
{
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new IconWidget(icon, white(85), 18));
    h->addWidget(text(title, size, white(100), 700));
    h->addStretch();
    return head;
}

// One found device: a pressable row.
class DeviceRow : public QWidget {
public:
    DeviceRow(const NetworkAddress& device, std::function<void()> action)
        : m_text(device.toString())
        , m_tap(guardedTap(this, std::move(action)))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setMinimumWidth(240);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white(m_hovered ? 14 : 8), 1));
        // A press wins over hover for the fill, while the border above follows hover alone.
        p.setBrush(m_tap->isPressed() ? white(10) : (m_hovered ? white(6) : white(3)));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        paintIcon(p, Icon::circuitBoard, QRectF(14, 13, 22, 22), kOverlayAccent);
        p.setPen(white(92));
        p.setFont(textFont(16));
        // The text runs from 48 to width - 42, which leaves a gap of 6 before the chevron at width
        // - 36. In a row 372 wide that is 48 to 330, with the chevron from 336.
        p.drawText(QRectF(48, 0, width() - 90, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        paintIcon(p, Icon::chevronRight, QRectF(width() - 36, 14, 20, 20), white(60));
    }
    void enterEvent(QEnterEvent*) override
    {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hovered = false;
        update();
    }

private:
    QString m_text;
    TapArea* m_tap;
    bool m_hovered = false;
};

// An aligned item in a layout gets its size hint instead of being stretched over the cell. This is
// why Card works out its full height in sizeHint().
QWidget* centred(QWidget* child)
{
    auto* box = new QWidget;
    auto* l = new QGridLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child, 0, 0, Qt::AlignCenter);
    return box;
}

QWidget* searchingView(VeltoDiscovery* discovery)
{
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setSpacing(18);
    l->addWidget(new VeSpinner, 0, Qt::AlignHCenter);
    l->addWidget(text(QStringLiteral("Searching for VELTO…"), 17, white(100), 700), 0, Qt::AlignHCenter);
    l->addWidget(demoModeButton(discovery), 0, Qt::AlignHCenter);
    return centred(column);
}

QWidget* devicePicker(VeltoDiscovery* discovery, const QList<NetworkAddress>& devices)
{
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(titleRow(QStringLiteral("Choose your VELTO")));
    l->addWidget(paragraph(QStringLiteral("More than one VELTO is on the network."), 14, white(65), kPickerText));
    l->addSpacing(6);
    QPointer<VeltoDiscovery> d(discovery);
    for (const NetworkAddress& device : devices) {
        // The address is captured by value because the list belongs to the caller and is gone by
        // the time of a tap. Each row has the same object name; the accessible name tells them
        // apart.
        auto* row = new DeviceRow(device, [d, device] {
            if (d)
                d->connectTo(device.host, device.port);
        });
        row->setObjectName(QStringLiteral("device"));
        row->setAccessibleName(device.toString());
        l->addWidget(row);
    }
    return centred(new Card(column, kPickerWidth));
}

} // namespace

// The order decides: a pending choice between devices shows the picker even when the phase is
// timedOut. Phases other than timedOut fall through to the searching view.
ScrimContent scrimContentFor(bool needsPicker, DiscoveryPhase phase)
{
    if (needsPicker)
        return ScrimContent::picker;
    if (phase == DiscoveryPhase::timedOut)
        return ScrimContent::guide;
    return ScrimContent::searching;
}

// The guide.

QWidget* OnboardingGuide::step(int number, Icon icon, const QString& title, const QString& body)
{
    // The row starts without a parent; the caller's layout adopts it, as this one adopts the badge
    // and the column.
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);

    auto* badge = new QLabel(QString::number(number));
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(textFont(14, 700));
    // Each arg() fills the lowest numbered marker left, so the order of the calls matters. The
    // radius of 15 is half the badge's fixed 30, giving a circle, and an alpha of 41 out of 255
    // tints it at about 16 percent.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 41); border-radius: 15px; }")
                             .arg(kOverlayAccent.name())
                             .arg(kOverlayAccent.red())
                             .arg(kOverlayAccent.green())
                             .arg(kOverlayAccent.blue()));
    l->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QWidget;
    auto* c = new QVBoxLayout(column);
    c->setContentsMargins(0, 4, 0, 0);
    c->setSpacing(4);
    c->addWidget(heading(icon, title, 15));
    c->addWidget(paragraph(body, 13, white(60), kStepText));
    l->addWidget(column, 1);
    return row;
}

QWidget* OnboardingGuide::directBox()
{
    // A local class can't carry Q_OBJECT; this one overrides a virtual method and needs no signals
    // or slots.
    class Box : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(white(10), 1));
            p.setBrush(white(4));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        }
    };
    auto* box = new Box;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(16, 14, 16, 14);
    l->setSpacing(6);
    l->addWidget(heading(Icon::window, QStringLiteral("Windows — Internet Connection Sharing"), 14));
    l->addWidget(paragraph(QStringLiteral("No router? Open Network Connections (run “ncpa.cpl”). Right-click your internet adapter "
                                          "(e.g. Wi-Fi) → Properties → Sharing, enable “Allow other network users to connect…”, "
                                          "and choose the Ethernet adapter the VELTO is on."),
                           13, white(60), kBoxText));
    return box;
}

OnboardingGuide::OnboardingGuide(VeltoDiscovery* discovery, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    l->addWidget(titleRow(QStringLiteral("Connect your VELTO")));
    l->addWidget(paragraph(QStringLiteral("Couldn't find a VELTO on your network. It'll connect on its own the moment it's "
                                          "reachable — here's how to get it there."),
                           14, white(70), kGuideText));
    l->addSpacing(4);
    l->addWidget(step(1, Icon::ethernet, QStringLiteral("Connect over Ethernet"),
                      QStringLiteral("Plug the VELTO into your computer or router with an Ethernet cable.")));
    l->addWidget(step(2, Icon::hub, QStringLiteral("Same network"),
                      QStringLiteral("The VELTO and this computer must be on the same network to find each other.")));
    l->addWidget(step(3, Icon::bolt, QStringLiteral("It connects automatically"),
                      QStringLiteral("No need to do anything else — the app keeps looking and links up as soon as the VELTO "
                                     "appears. You can also type its IP into “Network address” (top-left).")));
    l->addWidget(directBox());

    auto* bottom = new QWidget;
    auto* b = new QHBoxLayout(bottom);
    b->setContentsMargins(0, 4, 0, 0);
    b->setSpacing(10);
    b->addWidget(new BusyIndicator(16, kOverlayAccent));
    b->addWidget(text(QStringLiteral("Still searching…"), 13, white(60)));
    b->addStretch();
    b->addWidget(demoModeButton(discovery));
    // Guards the Rescan button in the same way as demoModeButton() guards its own.
    QPointer<VeltoDiscovery> d(discovery);
    auto* rescan = new TextButton(std::nullopt, QStringLiteral("Rescan"), kOverlayAccent, [d] {
        if (d)
            d->rescan();
    });
    rescan->setObjectName(QStringLiteral("rescan"));
    b->addWidget(rescan);
    l->addWidget(bottom);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page grows to fill the viewport, so the stretches above and below the card centre it
    // when there is room. In a low window they shrink to nothing and the page scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    pl->addStretch();
    pl->addWidget(new Card(column, kGuideWidth), 0, Qt::AlignHCenter);
    pl->addStretch();
    // setWidget() comes after the page has its layout, as QScrollArea requires, and before the
    // loop below, because it turns on the page's autoFillBackground, which the loop has to turn
    // off again.
    scroll->setWidget(page);
    // The dimmed pages show through: nothing here paints a background.
    for (QWidget* w : {static_cast<QWidget*>(scroll), scroll->viewport(), page}) {
        w->setAutoFillBackground(false);
        w->setAttribute(Qt::WA_TranslucentBackground);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// The layer.

DisconnectedScrim::DisconnectedScrim(QWidget* parent)
    : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
}

// Once bound, the layer no longer looks up a discovery by itself, since the flag is not cleared
// again. Binding null before any view exists leaves the layer with nothing but its tint.
void DisconnectedScrim::bindTo(VeltoDiscovery* discovery)
{
    m_boundExplicitly = true;
    follow(discovery);
}

// Returns early for the discovery already followed, so the repeated calls from event() neither
// connect twice nor rebuild a view that is up.
void DisconnectedScrim::follow(VeltoDiscovery* discovery)
{
    if (discovery == m_discovery && m_view)
        return;
    // Without this, changes of the former discovery would go on calling rebuild().
    if (m_discovery)
        QObject::disconnect(m_discovery, nullptr, this, nullptr);
    m_discovery = discovery;
    if (discovery)
        connect(discovery, &VeltoDiscovery::changed, this, &DisconnectedScrim::rebuild);
    // The view's buttons point at the former discovery, so it has to go. Clearing m_view also gets
    // rebuild() past its check for unchanged content.
    delete m_view;
    m_view = nullptr;
    rebuild();
}

bool DisconnectedScrim::event(QEvent* e)
{
    // The lookup starts from this widget, so its result can depend on where the widget sits. It is
    // repeated on a new parent and on each show; when nothing is found, the current discovery
    // stays.
    if (!m_boundExplicitly && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)) {
        if (auto* discovery = SharedObjects::find<VeltoDiscovery>(this))
            follow(discovery);
    }
    return QWidget::event(e);
}

void DisconnectedScrim::rebuild()
{
    if (!m_discovery)
        return;
    const ScrimContent content = scrimContentFor(m_discovery->needsPicker(), m_discovery->phase());
    // The list is read for the picker alone, so devices coming and going don't rebuild the
    // searching view or the guide.
    const QList<NetworkAddress> devices = content == ScrimContent::picker ? m_discovery->devices() : QList<NetworkAddress>{};
    // Keeps the view while its input is the same, so a guide that has been scrolled stays where it
    // is. The picker is rebuilt when its list changes, say from two devices to three. The test of
    // m_view lets the first call through, when searching and an empty list already match the
    // initial fields.
    if (m_view && content == m_content && devices == m_shownDevices)
        return;
    m_content = content;
    m_shownDevices = devices;
    QWidget* view = nullptr;
    // Every enumerator needs a case that sets view, because it is used without a check below.
    switch (content) {
    case ScrimContent::searching:
        view = searchingView(m_discovery);
        break;
    case ScrimContent::picker:
        view = devicePicker(m_discovery, devices);
        break;
    case ScrimContent::guide:
        view = new OnboardingGuide(m_discovery);
        break;
    }
    // The old view may hold the button whose press got us here.
    if (m_view) {
        // Hiding takes the old view out of the layout's reckoning at once, so the new one gets the
        // whole area although the old one is destroyed later, from the event loop.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    layout()->addWidget(view);
    view->show();
}

// Tints what lies beneath at 62 percent; the views on top leave their surroundings unpainted, so
// it shows around them.
void DisconnectedScrim::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor bg(0x16, 0x16, 0x1A);
    bg.setAlphaF(0.62);
    p.fillRect(rect(), bg);
}

} // namespace velto
