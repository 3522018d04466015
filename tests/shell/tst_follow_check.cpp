// Every control that shows a device value, on every page of the built
// window, follows the device after the user changed it: the device sends a
// value, the user changes the control by hand, the device sends its value
// again, and the control must show it as it did the first time. The
// controls are found in the widget tree; the address each one shows is its
// own binding's, or, for a control its card feeds, the registered address
// whose values move it.
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_widget_binding.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/color/color_wheel_arc.h"
#include "app/color/grade_wheel.h"
#include "app/color/lut_editor.h"
#include "app/color/lut_plot.h"
#include "app/color/oklch_color_picker.h"
#include "app/send/effects/glitch_bit_mask.h"
#include "app/controls/card/osc_value_label.h"
#include "app/send/shape/shape_card.h"
#include "app/send/text/osc_color_control.h"
#include "app/send/text/osc_text_field.h"
#include "app/system/format/analog_format_mode_dropdown.h"
#include "app/link/osc_subscription.h"
#include "app/system/dac/csc_wheels.h"
#include "app/system/setup/network_field.h"
#include "app/send/osc_switch.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/send_source_selector.h"
#include "app/send/sources/source_tile.h"
#include "app/shell/page_destinations.h"
#include "tests/shell/seeded_shell.h"
#include "tests/support/frame_wait.h"
#include "tests/support/pointer_input.h"
#include "tests/support/registry_push.h"
#include "tests/support/socket_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace velto;
using namespace velto::test;

namespace {

// The simulator's form of a value.
QVariantList variants(const OscArgs& args)
{
    QVariantList out;
    for (const OscArg& a : args) {
        if (a.isBool())
            out << a.toBool();
        else if (a.isInt())
            out << int(a.toInt());
        else if (a.isReal())
            out << a.toReal();
        else
            out << a.toString();
    }
    return out;
}

QWidget* g_window = nullptr;

// Lets values already received reach the shown controls.
[[nodiscard]] bool settle()
{
    QCoreApplication::processEvents();
    return waitForFrame(g_window);
}

// The deepest widget under `local` of `w`, where Qt would deliver a press.
QWidget* under(QWidget* w, QPointF local, QPointF* at)
{
    QWidget* child = w->childAt(local.toPoint());
    QWidget* target = child ? child : w;
    *at = target->mapFrom(w, local);
    return target;
}

void tapCentre(QWidget* w)
{
    QPointF at;
    QWidget* target = under(w, QRectF(w->rect()).center(), &at);
    tap(target, at);
}

// One kind of control: how to read what it shows, how a user changes it,
// and two device values that show differently on it.
struct Probe {
    QWidget* control = nullptr;
    QString kind;
    std::function<QString()> shown;
    std::function<void()> userChange;
    std::function<bool()> settled;  // the user's change is no longer held against the device
    QList<OscArgs> values;
    QString address;  // the address it shows; "" until found
};

// The binding of `w` itself (not of a control inside it), when it shows
// what the device sends.
QString ownAddress(const QWidget* w)
{
    for (auto* b : w->findChildren<OscAddressMixin*>(Qt::FindDirectChildrenOnly)) {
        if (b->flow() != OscFlow::send && !b->oscAddress().isEmpty())
            return b->oscAddress();
    }
    return {};
}

template <class T>
bool addDropdown(QWidget* w, QList<Probe>& out)
{
    auto* dropdown = dynamic_cast<OscDropdown<T>*>(w);
    if (!dropdown || dropdown->config().items.size() < 2 || !dropdown->config().enabled)
        return dropdown != nullptr;
    Probe p;
    p.control = w;
    p.kind = QStringLiteral("dropdown");
    p.shown = [dropdown] { return dropdown->dropdown()->valueText(); };
    p.userChange = [dropdown] {
        const auto& items = dropdown->config().items;
        const int current = int(items.indexOf(dropdown->selected()));
        const int row = current == 0 ? 1 : 0;
        QWidget* button = dropdown->dropdown()->button();
        tapCentre(button);
        NeumorphicMenu* menu = dropdown->dropdown()->menu();
        if (!menu)
            return;
        QPointF at;
        QWidget* target = under(menu, menu->rowGeometry(row).center(), &at);
        tap(target, at);
    };
    p.settled = [] { return true; };
    for (const T& item : dropdown->config().items.mid(0, 2))
        p.values << OscArgs{OscArg(item)};
    p.address = dropdown->oscAddress();
    out << p;
    return true;
}

// A drag of `w` from its centre by (dx, dy), in steps, as a user's.
void drag(QWidget* w, QPointF by)
{
    const QPointF grip = QRectF(w->rect()).center();
    press(w, grip);
    for (int i = 1; i <= 10; ++i)
        sendMouse(w, QEvent::MouseMove, grip + by * (i / 10.0));
    release(w, grip + by);
}

// Values at a quarter and three quarters of a range, as the control rounds them.
QList<OscArgs> quarters(double min, double max, bool integer)
{
    QList<OscArgs> out;
    for (double f : {0.25, 0.75}) {
        const double v = min + f * (max - min);
        out << (integer ? OscArgs{OscArg(int(std::lround(v)))} : OscArgs{OscArg(v)});
    }
    return out;
}

// Every control of the page that the user can change and the device can set.
QList<Probe> probesOf(QWidget* page)
{
    QList<Probe> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !w->isEnabled())
            continue;
        if (auto* box = qobject_cast<OscCheckbox*>(w)) {
            if (box->config().readOnly)
                continue;
            out << Probe{box, QStringLiteral("checkbox"),
                         [box] { return box->value() ? QStringLiteral("on") : QStringLiteral("off"); },
                         [box] { tapCentre(box); }, [] { return true; },
                         {OscArgs{OscArg(true)}, OscArgs{OscArg(false)}}, box->oscAddress()};
        } else if (auto* sw = qobject_cast<OscSwitch*>(w)) {
            out << Probe{sw, QStringLiteral("switch"),
                         [sw] { return sw->isOn() ? QStringLiteral("on") : QStringLiteral("off"); },
                         [sw] { tapCentre(sw); }, [] { return true; },
                         {OscArgs{OscArg(1)}, OscArgs{OscArg(0)}}, sw->oscAddress()};
        } else if (auto* knob = qobject_cast<OscRotaryKnob*>(w)) {
            const RotaryKnobConfig& c = knob->knob()->config();
            if (!std::isfinite(c.min) || !std::isfinite(c.max) || c.max <= c.min)
                continue;
            const double low = knob->quantize(c.min + 0.25 * (c.max - c.min));
            const double high = knob->quantize(c.min + 0.75 * (c.max - c.min));
            out << Probe{knob, QStringLiteral("knob"), [knob] { return QString::number(knob->value(), 'g', 6); },
                         [knob] {
                             RotaryKnob* inner = knob->knob();
                             const QPointF grip = QRectF(inner->rect()).center();
                             press(inner, grip);
                             for (int dx = 4; dx <= 40; dx += 4)
                                 sendMouse(inner, QEvent::MouseMove, grip + QPointF(dx, -dx));
                             release(inner, grip + QPointF(40, -40));
                         },
                         [knob] { return !knob->isInteracting(); },
                         {OscArgs{OscArg(low)}, OscArgs{OscArg(high)}}, ownAddress(knob)};
        } else if (auto* fader = qobject_cast<NeumorphicSlider*>(w)) {
            // A fader is fed by its card: the values are its card's units,
            // which the mixer cell's opacity is (0 … 1 shown as 0 … 100).
            const bool pip = qobject_cast<SendOverlayCompactControls*>(fader->parentWidget()) != nullptr;
            const NeumorphicSliderConfig& c = fader->config();
            const bool vertical = c.axis == SliderAxis::vertical;
            out << Probe{fader, QStringLiteral("fader"), [fader] { return QString::number(fader->value(), 'g', 6); },
                         [fader, vertical] { drag(fader, vertical ? QPointF(0, -30) : QPointF(30, 0)); },
                         [fader] { return !fader->isDragging(); },
                         pip ? quarters(0, 1, false) : quarters(c.min, c.max, false), QString()};
        } else if (auto* plain = qobject_cast<RotaryKnob*>(w);
                   plain && !qobject_cast<OscRotaryKnob*>(w->parentWidget())) {
            const RotaryKnobConfig& c = plain->config();
            if (!std::isfinite(c.min) || !std::isfinite(c.max) || c.max <= c.min)
                continue;
            out << Probe{plain, QStringLiteral("card knob"), [plain] { return QString::number(plain->value(), 'g', 6); },
                         [plain] { drag(plain, QPointF(40, -40)); }, [plain] { return plain->pointerState() == RotaryKnob::KnobState::idle; },
                         quarters(c.min, c.max, c.integer), QString()};
        } else if (auto* grade = qobject_cast<GradeWheel*>(w)) {
            // The disk moves the shift, the ring round it the lift.
            ColorWheelArc* arc = grade->control();
            const auto onDisk = [arc] { drag(arc, QPointF(12, 9)); };
            const auto onRing = [arc] {
                const double side = arc->config().side;
                const double r = (side / 2 + ColorWheelArcState::wheelRadius(side)) / 2;
                const QPointF top = QRectF(arc->rect()).center() - QPointF(0, r);
                press(arc, top);
                for (int i = 1; i <= 10; ++i)
                    sendMouse(arc, QEvent::MouseMove, top + QPointF(2.0 * r * i / 10, r * i / 10));
                release(arc, top + QPointF(2 * r, r));
            };
            const QList<OscArgs> shifts{OscArgs{OscArg(0.25)}, OscArgs{OscArg(-0.25)}};
            out << Probe{grade, QStringLiteral("grade wheel x"), [arc] { return QString::number(arc->state().wheelX(), 'g', 4); },
                         onDisk, [] { return true; }, shifts, grade->addressOf(QStringLiteral("shift_x"))};
            out << Probe{grade, QStringLiteral("grade wheel y"), [arc] { return QString::number(arc->state().wheelY(), 'g', 4); },
                         onDisk, [] { return true; }, shifts, grade->addressOf(QStringLiteral("shift_y"))};
            out << Probe{grade, QStringLiteral("grade arc"), [arc] { return QString::number(arc->state().arcValue(), 'g', 4); },
                         onRing, [] { return true; }, {OscArgs{OscArg(0.5)}, OscArgs{OscArg(-0.5)}},
                         grade->addressOf(QStringLiteral("lift"))};
        } else if (auto* csc = qobject_cast<CscWheels*>(w)) {
            // Each wheel shows the three coefficients of its primary.
            for (int i = 0; i < CscWheels::kWheels; ++i) {
                for (int j = 0; j < CscWheels::kWheels; ++j) {
                    CscWheelCanvas* canvas = csc->canvas(i);
                    out << Probe{csc, QStringLiteral("csc wheel"),
                                 [csc, i, j] { return QString::number(csc->mixes()[size_t(i)][size_t(j)], 'g', 4); },
                                 [canvas] { drag(canvas, QPointF(10, -14)); }, [] { return true; },
                                 {OscArgs{OscArg(0.25)}, OscArgs{OscArg(0.75)}},
                                 csc->basePath() + QStringLiteral("/csc/") + CscWheels::coefficientName(i, j)};
                }
            }
        } else if (auto* reverse = qobject_cast<KeyReverseIcon*>(w)) {
            auto* pip = qobject_cast<SendOverlayCompactControls*>(reverse->parentWidget());
            if (!pip)
                continue;
            // Key reverse is the blend mode 2, a plain blend 1.
            out << Probe{reverse, QStringLiteral("key reverse"),
                         [reverse] { return reverse->isOn() ? QStringLiteral("on") : QStringLiteral("off"); },
                         [reverse] { tapCentre(reverse); }, [] { return true; },
                         {OscArgs{OscArg(2)}, OscArgs{OscArg(1)}}, pip->addressOf(PipMixModel::Key::opaqueBlend)};
        } else if (auto* mask = qobject_cast<GlitchBitMask*>(w)) {
            out << Probe{mask, QStringLiteral("bit mask"), [mask] { return QString::number(mask->mask()); },
                         [mask] { tap(mask, mask->chipRect(1).center()); }, [] { return true; },
                         {OscArgs{OscArg(1)}, OscArgs{OscArg(6)}}, ownAddress(mask)};
        } else if (auto* sources = qobject_cast<SourceSelectorInner*>(w)) {
            QList<OscArgs> values;
            for (SourceTile* t : sources->tiles().mid(0, 2))
                values << OscArgs{OscArg(t->value())};
            if (values.size() < 2)
                continue;
            out << Probe{sources, QStringLiteral("source tiles"), [sources] { return QString::number(sources->selected()); },
                         [sources] {
                             const int current = sources->selected();
                             for (SourceTile* t : sources->tiles()) {
                                 if (t->value() != current && t->isEnabled()) {
                                     tapCentre(t);
                                     return;
                                 }
                             }
                         },
                         [] { return true; }, values, ownAddress(sources)};
        } else if (auto* mode = qobject_cast<AnalogFormatModeDropdown*>(w)) {
            // Its own address takes no value; the interlaced flag moves it.
            out << Probe{mode, QStringLiteral("scan dropdown"), [mode] { return QString::number(int(mode->mode())); },
                         [mode] {
                             tapCentre(mode->dropdown()->button());
                             NeumorphicMenu* menu = mode->dropdown()->menu();
                             if (!menu)
                                 return;
                             QPointF at;
                             const int row = mode->mode() == AnalogFormatMode::progressive ? 2 : 0;
                             QWidget* target = under(menu, menu->rowGeometry(row).center(), &at);
                             tap(target, at);
                         },
                         [] { return true; }, {OscArgs{OscArg(false)}, OscArgs{OscArg(true)}},
                         AnalogFormatModeDropdown::kInterlaced};
        } else if (auto* lut = qobject_cast<LUTEditor*>(w)) {
            // The luma curve, the one shown first; a drag on the plot moves it.
            const auto curve = [](double mid) {
                return OscArgs{OscArg(0.0), OscArg(0.0), OscArg(0.5), OscArg(mid), OscArg(1.0), OscArg(1.0)};
            };
            out << Probe{lut, QStringLiteral("curves"),
                         [lut] {
                             QStringList points;
                             for (const OscArg& a : lut->curves().flatList(LutChannel::Y))
                                 points << QString::number(a.toReal(), 'g', 4);
                             return points.join(QLatin1Char(' '));
                         },
                         [lut] { drag(lut->plot(), QPointF(0, -30)); }, [] { return true; },
                         {curve(0.3), curve(0.7)}, lut->address() + QStringLiteral("/Y")};
        } else if (auto* text = qobject_cast<OscTextField*>(w)) {
            // Typed into; device values wait out the hold after the last key.
            auto since = std::make_shared<QElapsedTimer>();
            out << Probe{text, QStringLiteral("text field"), [text] { return text->text(); },
                         [text, since] {
                             // Through the window, which gives a click the focus.
                             QTest::mouseClick(text->editor()->viewport(), Qt::LeftButton);
                             QWidget* focus = QApplication::focusWidget();
                             if (focus)
                                 QTest::keyClick(focus, Qt::Key_Z);
                             since->start();
                         },
                         [since] { return since->isValid() && since->elapsed() > OscTextField::kEditHold.count() + 100; },
                         {OscArgs{OscArg(QStringLiteral("alpha"))}, OscArgs{OscArg(QStringLiteral("beta"))}},
                         ownAddress(text)};
        } else if (auto* colour = qobject_cast<OscColorControl*>(w)) {
            const auto rgb = [](int r, int g, int b) { return OscArgs{OscArg(r), OscArg(g), OscArg(b)}; };
            out << Probe{colour, QStringLiteral("text colour"), [colour] { return colour->color().name(); },
                         [colour] {
                             QPointF at;
                             QWidget* wheel = under(colour->picker(), QRectF(colour->picker()->rect()).center(), &at);
                             drag(wheel, QPointF(15, 15));
                         }, [] { return true; },
                         {rgb(255, 0, 0), rgb(0, 0, 255)}, ownAddress(colour)};
        } else if (auto* field = qobject_cast<NetworkField*>(w)) {
            if (!field->fieldEnabled())
                continue;
            // Typed over, as a user does: click, select all, type.
            out << Probe{field, QStringLiteral("network field"), [field] { return field->text(); },
                         [field] {
                             // Through the window: a press sent to the editor
                             // itself does not give it the focus.
                             QWidget* editor = field->editor();
                             QWidget* top = editor->window();
                             QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                                               editor->mapTo(top, editor->rect().center()));
                             QWidget* focus = QApplication::focusWidget();
                             if (!focus)
                                 return;
                             QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
                             QTest::keyClicks(focus, field->text() == QLatin1String("10.1.2.3") ? QStringLiteral("10.1.2.9")
                                                                                               : QStringLiteral("10.1.2.3"));
                         },
                         [] { return true; }, {OscArgs{OscArg(QStringLiteral("10.1.2.3"))}, OscArgs{OscArg(QStringLiteral("10.1.2.4"))}},
                         QString()};
        } else {
            addDropdown<QString>(w, out) || addDropdown<int>(w, out) || addDropdown<double>(w, out);
        }
    }
    return out;
}

// The registered addresses a card may feed its controls from: those with a
// listener, less the catalogue counts (each starts a series of requests).
QStringList listenedAddresses()
{
    QStringList out;
    for (const OscParam& param : OscRegistry::instance().allParams()) {
        const QString& a = param.address();
        if (param.listeners().isEmpty()
            || (a.startsWith(QLatin1String("/assets/")) && a.endsWith(QLatin1String("/count"))))
            continue;
        out << a;
    }
    return out;
}

// For each probe without an address of its own, the address whose two
// device values show differently on it. The registry's values are put back.
void findFedAddresses(QList<Probe>& probes)
{
    QList<Probe*> open;
    for (Probe& p : probes) {
        if (p.address.isEmpty())
            open << &p;
    }
    if (open.isEmpty())
        return;
    auto& registry = OscRegistry::instance();
    for (const QString& address : listenedAddresses()) {
        const OscArgs before = registry.allParams().find(address)->value();
        QHash<Probe*, QStringList> seen;
        for (int i = 0; i < 2; ++i) {
            // One dispatch for every probe that takes the same value.
            QList<OscArgs> sent;
            for (Probe* p : std::as_const(open)) {
                if (!p->address.isEmpty() || sent.contains(p->values[i]))
                    continue;
                const OscArgs value = p->values[i];
                sent << value;
                registry.dispatch(address, value);
                (void)settle();
                for (Probe* q : std::as_const(open)) {
                    if (q->address.isEmpty() && q->values[i] == value)
                        seen[q] << q->shown();
                }
            }
        }
        for (Probe* p : std::as_const(open)) {
            const QStringList s = seen.value(p);
            if (s.size() == 2 && s[0] != s[1])
                p->address = address;
        }
        if (!before.isEmpty())
            registry.dispatch(address, before);
        (void)settle();
    }
}

// Whether `w` is `probe`'s control or a part of it.
bool partOf(const QWidget* w, const QWidget* control)
{
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (at == control)
            return true;
    }
    return false;
}

// The widgets of `page` that show what the device sends or that the user
// changes, and that no probe drives. A widget with a listening binding of its
// own is a control unless it holds probed controls (a card bound to its
// path, where it takes no value); a widget that takes the keyboard focus is
// one unless it is a part of a probed control.
QStringList uncovered(QWidget* page, const QList<Probe>& probes)
{
    QStringList out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !w->isEnabled())
            continue;
        // A readout shows what the device sends; the user changes nothing there.
        bool listens = false;
        for (auto* b : qobject_cast<OscValueLabel*>(w) ? QList<OscAddressMixin*>{}
                                                        : w->findChildren<OscAddressMixin*>(Qt::FindDirectChildrenOnly))
            listens = listens || (b->flow() == OscFlow::both && !b->oscAddress().isEmpty());
        // A button that does not stay down acts; it shows no value. A
        // scroll area other than a text editor only moves what it holds.
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const auto* scroll = qobject_cast<QAbstractScrollArea*>(w);
        const bool input = w->focusPolicy() != Qt::NoFocus && !(button && !button->isCheckable())
            && !(scroll && !qobject_cast<QPlainTextEdit*>(w));
        if (!listens && !input)
            continue;
        bool covered = false;
        for (const Probe& p : probes) {
            if (partOf(w, p.control) || (listens && !input && partOf(p.control, w))) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            out << QStringLiteral("%1 \"%2\" (%3)")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            listens ? ownAddress(w) : QStringLiteral("takes the focus"));
        }
    }
    return out;
}

// The addresses `w` takes device values on through listeners of its own:
// its lists of subscriptions, and the bindings it keeps on hidden holders
// (one per value, where the widget itself shows several).
QStringList listensOn(const QWidget* w)
{
    QStringList out;
    for (const QString& a : OscSubscriptions::listenedBy(w))
        out << OscRegistry::normalize(a);
    for (const QObject* child : w->children()) {
        const auto* holder = qobject_cast<const QWidget*>(child);
        if (!holder || !holder->isHidden())
            continue;
        for (auto* b : holder->findChildren<OscAddressMixin*>(Qt::FindDirectChildrenOnly)) {
            if (b->flow() == OscFlow::both && !b->oscAddress().isEmpty())
                out << OscRegistry::normalize(b->oscAddress());
        }
    }
    return out;
}

// Listeners that show nothing the user can change, and why.
bool showsNothingToChange(const QWidget* w, const QString& address)
{
    // A compact block takes "enabled" only so that the address is known;
    // its listener does nothing.
    if (qobject_cast<const SendOverlayCompactControls*>(w) && address.endsWith(QLatin1String("/enabled")))
        return true;
    // The source and overview tiles show formats and connections, which
    // only the sources change; the user picks a tile, which the source
    // tiles' driver does.
    static const QStringList formatTiles{QStringLiteral("velto::InputTile"), QStringLiteral("velto::InputTileBody"),
                                         QStringLiteral("velto::ReturnTileBody"), QStringLiteral("velto::VideoFormatTile")};
    return formatTiles.contains(QString::fromLatin1(w->metaObject()->className()));
}

// Listening controls no driver moves yet, printed on every run: the ADC
// panels feed their knobs and boxes from values of their own shape, the
// network form's address fields are greyed while DHCP is on, and the format
// and sync sections take modes that limit their dropdowns' choices.
bool notYetDriven(const QWidget* w)
{
    for (const char* kind : {"velto::AdcPanel", "velto::NetworkSetupSection", "velto::VideoFormatSelectionSection",
                             "velto::AnalogFormatModeDropdown", "velto::SyncSettingsSection"}) {
        if (w->inherits(kind))
            return true;
    }
    return false;
}

// The listened addresses of `page`'s widgets that no probe in or around
// the widget shows.
QStringList unfollowed(QWidget* page, const QList<Probe>& probes)
{
    QStringList out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !w->isEnabled())
            continue;
        for (const QString& address : listensOn(w)) {
            if (showsNothingToChange(w, address))
                continue;
            bool covered = false;
            for (const Probe& p : probes) {
                if ((partOf(p.control, w) || partOf(w, p.control)) && OscRegistry::normalize(p.address) == address) {
                    covered = true;
                    break;
                }
            }
            if (!covered && notYetDriven(w))
                qInfo("not yet driven: %s on %s", w->metaObject()->className(), qPrintable(address));
            else if (!covered)
                out << QStringLiteral("%1 \"%2\" (listens on %3)")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), address);
        }
    }
    return out;
}

QString describe(const Probe& p)
{
    return QStringLiteral("%1 \"%2\" (%3) on %4")
        .arg(p.kind, p.control->objectName(), QString::fromLatin1(p.control->metaObject()->className()), p.address);
}

} // namespace

class FollowCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void deviceValueAfterAUserChange_data();
    void deviceValueAfterAUserChange();

private:
    std::unique_ptr<SeededShell> m_window;
};

void FollowCheckTest::initTestCase()
{
    OscRegistry::instance().resetForTesting();
    m_window = std::make_unique<SeededShell>();
    QVERIFY(m_window->open(QSize(1400, 1000)));
    g_window = &m_window->device.root;
    // Keys go to the focus widget of the active window.
    g_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g_window));
    // Showing each page once lets what binds late (tabs, catalogues) bind.
    for (int i = 0; i < int(pageDestinations().size()); ++i)
        m_window->show(i);
}

void FollowCheckTest::cleanupTestCase()
{
    m_window.reset();
}

void FollowCheckTest::deviceValueAfterAUserChange_data()
{
    QTest::addColumn<int>("page");
    for (int i = 0; i < int(pageDestinations().size()); ++i)
        QTest::addRow("%s", qPrintable(pageDestinations()[size_t(i)].label)) << i;
}

// The faults of the controls `page` shows now, each a line.
QStringList checkShown(QWidget* page, sim::DeviceSim& sim, const QString& where)
{
    QList<Probe> probes = probesOf(page);
    const QStringList missing = uncovered(page, probes);
    if (!missing.isEmpty())
        return {where + QStringLiteral(": no driver for ") + missing.join(QStringLiteral(", "))};
    findFedAddresses(probes);
    const QStringList unprobed = unfollowed(page, probes);
    if (!unprobed.isEmpty())
        return {where + QStringLiteral(": no driver for ") + unprobed.join(QStringLiteral(", "))};

    QStringList faults;
    QStringList unchanged;
    int checked = 0;
    for (const Probe& p : std::as_const(probes)) {
        if (p.address.isEmpty() || !p.control->isVisible() || !p.control->isEnabled())
            continue;
        // A device value that moves the control, then the user's change.
        QString deviceShown;
        OscArgs deviceValue;
        for (const OscArgs& v : p.values) {
            const QString before = p.shown();
            if (!pushAndWait(sim, p.address, variants(v)) || !settle())
                return {where + QStringLiteral(": no device value on ") + p.address};
            if (p.shown() != before || v == p.values.last()) {
                deviceShown = p.shown();
                deviceValue = v;
                break;
            }
        }
        p.userChange();
        (void)settle();
        if (p.shown() == deviceShown) {
            unchanged << p.kind;
            continue;  // read-only in this state: nothing the user changed
        }
        ++checked;
        if (!QTest::qWaitFor(p.settled, kSocketWaitMs) || !pushAndWait(sim, p.address, variants(deviceValue)) || !settle())
            return {where + QStringLiteral(": no device value on ") + p.address};
        if (p.shown() != deviceShown)
            faults << QStringLiteral("%1: %2 shows %3 for the device's %4").arg(where, describe(p), p.shown(), deviceShown);
    }
    qInfo("%s: %d of %d controls checked; the user changed nothing on: %s", qPrintable(where), checked,
          int(probes.size()), qPrintable(unchanged.join(QStringLiteral(", "))));
    return faults;
}

void FollowCheckTest::deviceValueAfterAUserChange()
{
    QFETCH(int, page);
    QWidget* shown = m_window->show(page);
    QVERIFY(shown);
    const QString label = pageDestinations()[size_t(page)].label;
    sim::DeviceSim& sim = m_window->device.sim;
    QStringList faults = checkShown(shown, sim, label);
    // Only a Shape card's shown tab exists: each other tab is opened by a
    // click on its chip, and its controls checked.
    for (Shape* shape : shown->findChildren<Shape*>()) {
        if (!shape->isVisible())
            continue;
        const int n = int(shape->tabLabels().size());
        for (int t = 1; t < n; ++t) {
            QWidget* bar = shape->tabBar();
            const double w = double(bar->width()) / n;
            tap(bar, QPointF((t + 0.5) * w, bar->height() / 2.0));
            QVERIFY(settle());
            QCOMPARE(shape->selectedTab(), t);
            faults << checkShown(shown, sim, label + QStringLiteral(", tab ") + shape->tabLabels()[t]);
        }
        tap(shape->tabBar(), QPointF(double(shape->tabBar()->width()) / n / 2, shape->tabBar()->height() / 2.0));
        QVERIFY(settle());
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(FollowCheckTest)
#include "tst_follow_check.moc"
