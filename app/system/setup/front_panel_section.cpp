/*
 * Builds the card and keeps m_locked, the button's look and the device in step. A press goes
 * through setLock, which stores, redraws and sends; a value from the registry or a listener goes
 * through onLocked, which stores and redraws but sends nothing, so a report is not sent back. Each
 * connection runs query(), which asks for the brightness and the lock.
 */
#include "app/system/setup/front_panel_section.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/device_requests.h"
#include "app/link/network.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velto {

FrontPanelSection::FrontPanelSection(QWidget* parent) : QWidget(parent)
{
    OscBindingOptions sendOnly;
    sendOnly.flow = OscFlow::send;
    sendOnly.bindEnabled = false;
    // The binding is made without an address; setLock names kLocked with each send.
    m_binding = new OscBinding(this, {}, sendOnly);

    OscRotaryKnobConfig led;
    led.knob.min = 0;
    led.knob.max = 100;
    led.knob.value = 50;
    led.knob.format = QStringLiteral("%.0f");
    led.knob.defaultValue = 50;
    led.knob.diameter = 48;
    m_knob = new OscRotaryKnob(led);
    // The nested segments spell the same address as kBrightness, so the two have to change
    // together.
    auto* segment = new OscPathSegment(QStringLiteral("device"),
                                       new OscPathSegment(QStringLiteral("led_brightness"), m_knob));
    m_label = new QLabel(QStringLiteral("LED Brightness"));
    auto* label = m_label;
    label->setStyleSheet(QStringLiteral("color: white;"));
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(label, 1);
    rl->addWidget(segment);

    m_lock = new AppButton({.onPressed = [this] { setLock(!m_locked); }, .label = QStringLiteral("Lock Buttons")});
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    m_body = bl;
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(row);
    bl->addWidget(m_lock);
    bl->addStretch(1);
    m_card = new LabeledCard(QStringLiteral("Front Panel"), new CardBody(body), {.expand = true});
    // This needs m_label and m_body, so it cannot run earlier.
    followUnit();
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_card);

    auto& registry = OscRegistry::instance();
    // A lock state the registry already holds is shown at once, without waiting for the device to
    // answer.
    const OscArgs cached = registry.registerAddress(kLocked).value();
    m_listeners.setOwner(this);
    m_listeners.add(kLocked, OscListener::bind(this, &FrontPanelSection::onLocked));
    if (!cached.isEmpty())
        onLocked(cached);
    // With nothing cached, this is what gives the button its first icon.
    refresh();
    // Meeting a link already up counts as its connection: that queries.
    QTimer::singleShot(0, this, [this] { m_network.attach(); });
}

FrontPanelSection::~FrontPanelSection() = default;

void FrontPanelSection::setLock(bool value)
{
    // An unchanged value sends no message.
    if (value == m_locked)
        return;
    m_locked = value;
    refresh();
    (void)m_binding->sendOsc(OscArg(value), kLocked, OscEcho::whenAccepted);
}

void FrontPanelSection::onLocked(const OscArgs& args)
{
    if (args.isEmpty())
        return;
    // Only the first argument counts. A nonzero int means locked, and so do the exact strings "T",
    // "true" and "1"; another string, such as "True", means unlocked. Other types leave the state
    // as it was.
    const OscArg& a = args.first();
    if (a.isBool())
        m_locked = a.toBool();
    else if (a.isInt())
        m_locked = a.toInt() != 0;
    else if (a.isString())
        m_locked = a.toString() == QLatin1String("T") || a.toString() == QLatin1String("true") ||
                   a.toString() == QLatin1String("1");
    else
        return;
    refresh();
}

void FrontPanelSection::refresh()
{
    m_lock->setSelected(m_locked);
    m_lock->setIcon(drawnIcon(m_locked ? Icon::lockClosed : Icon::lockOpen));
}

void FrontPanelSection::query()
{
    // Without a link the questions are dropped, not queued; the connected callback of m_network
    // calls this again.
    if (!m_network || !m_network->isConnected())
        return;
    const DeviceRequests requests(m_network.get());
    (void)requests.query(kBrightness);
    (void)requests.query(kLocked);
}

// The page's u can change after the card is made (a wider window, or the
// first time the card lands under the page), so the sizes follow it.
void FrontPanelSection::followUnit()
{
    const qreal u = GridProvider::of(this, 1000).u();
    // Repeated events with the same u end here. m_unit starts at 0, so the first real value gets
    // through; a u of 10 gives a 13 pixel font and a spacing of 15.
    if (u == m_unit)
        return;
    m_unit = u;
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(int(std::lround(1.3 * u)));
    m_label->setFont(f);
    m_body->setSpacing(int(std::lround(1.5 * u)));
}

bool FrontPanelSection::event(QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange || e->type() == GridProvider::changeEventType())
        followUnit();
    // A grid change affects sizes only, so it does not attach the network watch.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
        m_network.attach();
    return QWidget::event(e);
}

} // namespace velto
