// Every control that shows a device value, on every page of the built
// window, follows the device after the user changed it: the device sends a
// value, the user changes the control by hand, the device sends its value
// again, and the control must show it as it did the first time. The
// controls are found in the widget tree; the address each one shows is its
// own binding's, or, for a control its card feeds, the registered address
// whose values move it. A knob that only shows what the device counts (a
// read-only DAC register) must stay as it was under the user's drag and
// show each device value.
#include "app/controls/common/tap_button.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/knob/osc_rotary_knob.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/color/color_wheel_arc.h"
#include "app/color/grade_wheel.h"
#include "app/color/lut_editor.h"
#include "app/color/lut_plot.h"
#include "app/color/lut_painter.h"
#include "app/color/posterize_button.h"
#include "app/color/posterize_region_dialog.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/color/oklch_color_picker.h"
#include "app/send/effects/glitch_bit_mask.h"
#include "app/controls/card/osc_value_label.h"
#include "app/send/shape/shape.h"
#include "app/send/shape/canvas_tool_chip.h"
#include "app/send/shape/shape_canvas.h"
#include "app/send/shape/shape_canvas_binding.h"
#include "app/send/shape/shape_geometry.h"
#include "app/send/shape/rotation_warning_icon.h"
#include "app/send/shape/warp_tool_button.h"
#include "app/send/sprites/sprite_panel.h"
#include "app/send/text/font_controls.h"
#include "app/send/text/font_dropdown.h"
#include "app/send/text/text_layer_dropdown.h"
#include "app/controls/card/input_label_field.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/drag_area.h"
#include "app/link/device_addresses.h"
#include "app/link/shared_objects.h"
#include "app/storage/font_catalog.h"
#include "app/system/adc/adc_panel.h"
#include "app/system/adc/return_tbc_toggle.h"
#include "app/system/format/video_format_selection_section.h"
#include "app/system/setup/front_panel_section.h"
#include "app/system/setup/network_setup_section.h"
#include "app/system/sync/sync_settings_section.h"
#include "app/system/sync/sync_tile.h"
#include "app/send/text/osc_color_control.h"
#include "app/send/text/osc_text_field.h"
#include "app/system/format/analog_format_mode_dropdown.h"
#include "app/link/osc_subscription.h"
#include "app/system/dac/csc_wheels.h"
#include "app/system/dac/dac_parameters.h"
#include "app/system/setup/network_field.h"
#include "app/controls/inputs/osc_switch.h"
#include "app/send/sources/send_overlay_compact_controls.h"
#include "app/send/sources/send_source_selector.h"
#include "app/send/sources/source_tile.h"
#include "app/shell/page_destinations.h"
#include "tests/shell/seeded_shell.h"
#include "tests/support/frame_wait.h"
#include "tests/support/pointer_input.h"
#include "tests/support/registry_push.h"
#include "tests/support/sim_fonts.h"
#include "tests/support/socket_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSet>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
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
    // Other pairs of device values to try where the address is not known:
    // a card may take several values in one message, or whole numbers.
    QList<QList<OscArgs>> alternatives = {};
    // Device values sent first, that let the address show on the control.
    QList<std::pair<QString, OscArgs>> deviceFirst = {};
    // Takes no user input by design: the user's change must leave it as it
    // was, and each device value must show.
    bool followsOnly = false;
};

// The binding of `w` itself (not of a control inside it), when it shows
// what the device sends.
QString ownAddress(const QWidget* w)
{
    for (auto* b : w->findChildren<OscBinding*>(Qt::FindDirectChildrenOnly)) {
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

// A drag of `knob` by 40 px sideways (and up), which goes on sideways until
// the value has moved, as a user's: the whole range takes 400 px, so a knob
// of few steps (0 to 3) needs more than 40 px. It gives up at the whole range.
void dragKnobUntilItMoves(RotaryKnob* knob)
{
    const QPointF grip = QRectF(knob->rect()).center();
    const double before = knob->value();
    press(knob, grip);
    QPointF at = grip;
    for (double dx = 4; dx <= RotaryKnob::kDragPixels; dx += 4) {
        at = grip + QPointF(dx, -std::min(dx, 40.0));
        sendMouse(knob, QEvent::MouseMove, at);
        if (dx >= 40 && knob->value() != before)
            break;
    }
    release(knob, at);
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

// A press at `from` in `w`, delivered to the widget under it, moved by `by`
// in steps and released: a user's drag.
void dragFrom(QWidget* w, QPointF from, QPointF by)
{
    QPointF at;
    QWidget* target = under(w, from, &at);
    press(target, at);
    for (int i = 1; i <= 10; ++i)
        sendMouse(target, QEvent::MouseMove, at + by * (i / 10.0));
    release(target, at + by);
}

// `args` `n` times over, for an address that takes several values at once.
QList<OscArgs> repeatedValues(const QList<OscArgs>& values, int n)
{
    QList<OscArgs> out;
    for (const OscArgs& v : values) {
        OscArgs args;
        for (int i = 0; i < n; ++i)
            args << v;
        out << args;
    }
    return out;
}

QList<OscArgs> twoValues(const OscArg& a, const OscArg& b)
{
    return {OscArgs{a}, OscArgs{b}};
}

// What the pointer changes on a shape canvas in its mode: the key below the
// canvas's place (or an absolute address), what it shows of it, the drag,
// and two device values that show differently.
struct CanvasDrag {
    QString key;
    std::function<QString()> shown;
    std::function<void()> userChange;
    QList<OscArgs> values;
};

QString canvasAddress(const ShapeCanvas* canvas, const QString& key)
{
    return OscRegistry::normalize(key.startsWith(QLatin1Char('/')) ? key
                                                                   : canvas->binding()->basePath() + QLatin1Char('/') + key);
}

// A point of the canvas's frame in its surface's coordinates.
QPointF onSurface(const ShapeCanvas* canvas, QPointF inFrame)
{
    QWidget* surface = canvas->surface();
    auto* area = qobject_cast<DragArea*>(surface);
    QWidget* picture = area && area->child() ? area->child() : surface;
    return picture->mapTo(surface, inFrame + canvas->state().frameOrigin);
}

// Picks mesh size `n` as a user does: press on the warp button, move onto
// the row of the menu it opens, release there.
void pickMeshSize(WarpToolButton* button, int n)
{
    const QPointF grip = QRectF(button->rect()).center();
    press(button, grip);
    const QRect menu = button->menuRect();
    const int row = int(std::find(WarpToolButton::kSizes.begin(), WarpToolButton::kSizes.end(), n)
                        - WarpToolButton::kSizes.begin());
    QPointF over = grip;
    for (int y = menu.top(); y <= menu.bottom(); ++y) {
        const QPointF at(menu.center().x(), y + 0.5);
        if (button->rowAt(at) == row) {
            over = button->mapFrom(button->window(), at + QPointF(0, WarpToolButton::kRowHeight / 2.0 - 1));
            break;
        }
    }
    sendMouse(button, QEvent::MouseMove, over);
    release(button, over);
}

QList<CanvasDrag> canvasDrags(ShapeCanvas* canvas)
{
    QList<CanvasDrag> out;
    const ShapeCanvasState& state = canvas->state();
    using Field = double ShapeParams::*;
    const auto shape = [canvas](Field field) {
        return [canvas, field] { return QString::number(canvas->state().shape.*field, 'g', 4); };
    };
    // The handle is found where the device's value put it, with the move
    // tool, whose handles the warp tool's mesh points would cover.
    const auto handleDrag = [canvas](std::function<QPointF(const ShapeGeo&)> handle, QPointF by) {
        return [canvas, handle, by] {
            if (canvas->moveButton() && canvas->state().tool != QLatin1String("move"))
                tapCentre(canvas->moveButton());
            dragFrom(canvas->surface(), onSurface(canvas, handle(canvas->state().geo())), by);
        };
    };
    const auto reals = [](double a, double b) { return twoValues(OscArg(a), OscArg(b)); };
    switch (state.mode) {
    case ShapeCanvasMode::transform: {
        const auto body = handleDrag([](const ShapeGeo& g) { return bilinear(g.crop, 0.3, 0.7); }, QPointF(24, 16));
        out << CanvasDrag{QStringLiteral("shape/pos/x"), shape(&ShapeParams::posX), body, reals(0.3, 0.7)}
            << CanvasDrag{QStringLiteral("shape/pos/y"), shape(&ShapeParams::posY), body, reals(0.3, 0.7)};
        const auto corner = handleDrag([](const ShapeGeo& g) { return g.quad[2]; }, QPointF(20, 14));
        out << CanvasDrag{QStringLiteral("shape/scale/x"), shape(&ShapeParams::scaleX), corner, reals(0.5, 0.8)}
            << CanvasDrag{QStringLiteral("shape/scale/y"), shape(&ShapeParams::scaleY), corner, reals(0.5, 0.8)};
        const std::pair<const char*, Field> edges[] = {{"shape/crop/top", &ShapeParams::cropTop},
                                                      {"shape/crop/right", &ShapeParams::cropRight},
                                                      {"shape/crop/bottom", &ShapeParams::cropBottom},
                                                      {"shape/crop/left", &ShapeParams::cropLeft}};
        // Past the slop a press must travel before it drags.
        const QPointF inward[] = {{0, 26}, {-26, 0}, {0, -26}, {26, 0}};
        for (int i = 0; i < 4; ++i) {
            out << CanvasDrag{QString::fromLatin1(edges[i].first), shape(edges[i].second),
                              handleDrag([i](const ShapeGeo& g) { return g.edgeMids[size_t(i)]; }, inward[i]),
                              reals(0.1, 0.2)};
        }
        if (!state.full())
            break;
        const auto lens = handleDrag([](const ShapeGeo& g) { return g.lensCenter; }, QPointF(20, 14));
        out << CanvasDrag{QStringLiteral("shape/warp/lens_x"), shape(&ShapeParams::lensX), lens,
                          twoValues(OscArg(100), OscArg(-100))}
            << CanvasDrag{QStringLiteral("shape/warp/lens_y"), shape(&ShapeParams::lensY), lens,
                          twoValues(OscArg(100), OscArg(-100))};
        out << CanvasDrag{QStringLiteral("shape/rotation"), shape(&ShapeParams::rotation),
                          handleDrag([](const ShapeGeo& g) { return g.rotHandle; }, QPointF(30, 0)), reals(150, 210)};
        if (WarpToolButton* warp = canvas->warpButton()) {
            const auto meshSize = [canvas] { return QString::number(canvas->state().meshSize); };
            const auto pick = [canvas, warp] { pickMeshSize(warp, canvas->state().meshSize == 4 ? 6 : 4); };
            // The mesh message's first value is its size too.
            for (const char* key : {"shape/warp/mesh/size", "shape/warp/mesh"})
                out << CanvasDrag{QString::fromLatin1(key), meshSize, pick, twoValues(OscArg(3), OscArg(5))};
        }
        break;
    }
    case ShapeCanvasMode::text:
        // A region without text has no box to take: the text field's
        // driver, which runs first, gives its region one.
        for (int i = 0; i < kTextRegions; ++i) {
            const auto drag = [canvas, i] {
                dragFrom(canvas->surface(), onSurface(canvas, canvas->state().textRect(i).center()), QPointF(24, 16));
            };
            const QString region = QStringLiteral("text/region/%1/pos/").arg(i + 1);
            out << CanvasDrag{region + QLatin1Char('x'),
                              [canvas, i] { return QString::number(canvas->state().textPosX[size_t(i)], 'g', 6); }, drag,
                              twoValues(OscArg(100 + 400 * i), OscArg(300 + 400 * i))}
                << CanvasDrag{region + QLatin1Char('y'),
                              [canvas, i] { return QString::number(canvas->state().textPosY[size_t(i)], 'g', 6); }, drag,
                              twoValues(OscArg(100 + 200 * i), OscArg(200 + 200 * i))};
        }
        break;
    case ShapeCanvasMode::sprites:
        for (const auto& [region, box] : state.spriteBoxes.entries()) {
            const int r = region;
            const int send = canvas->binding()->overlaySend();
            const auto place = [send, r](int x, int y) { return OscArgs{OscArg(send), OscArg(r), OscArg(x), OscArg(y)}; };
            out << CanvasDrag{spriteAddresses::kMove,
                              [canvas, r] {
                                  const SpriteBox* b = canvas->state().spriteBoxes.find(r);
                                  return b ? QStringLiteral("%1, %2").arg(b->x).arg(b->y) : QString();
                              },
                              [canvas, r] {
                                  const SpriteBox* b = canvas->state().spriteBoxes.find(r);
                                  if (b)
                                      dragFrom(canvas->surface(),
                                               onSurface(canvas, canvas->state().spriteRect(*b).center()), QPointF(24, 16));
                              },
                              {place(300, 200), place(900, 500)}};
        }
        break;
    case ShapeCanvasMode::colorField:
        break;
    }
    return out;
}

// Chooses, with a tap on the dropdown and one on its menu, an entry other
// than the one shown. The dropdown is asked for again: its row rebuilds it.
void chooseOther(const std::function<FontDropdown*()>& dropdown)
{
    FontDropdown* d = dropdown();
    if (!d || d->entries().size() < 2)
        return;
    const int row = d->currentIndex() == 0 ? 1 : 0;
    tapCentre(d);
    NeumorphicMenu* menu = d->menu();
    if (!menu)
        return;
    QPointF at;
    QWidget* target = under(menu, menu->rowGeometry(row).center(), &at);
    tap(target, at);
}

// The font row's dropdowns, each with two device values that show on it.
void addFontProbes(FontControls* fonts, QList<Probe>& out)
{
    FontCatalog* catalog = SharedObjects::find<FontCatalog>(fonts);
    if (!catalog || !fonts->familyDropdown())
        return;
    const QString font = fonts->baseAddress() + QStringLiteral("/font");
    const auto add = [&](const QString& kind, std::function<FontDropdown*()> dropdown, QList<OscArgs> values,
                         const QString& address) {
        out << Probe{fonts, kind, [dropdown] { return dropdown() ? dropdown()->valueText() : QString(); },
                     [dropdown] { chooseOther(dropdown); }, [] { return true; }, std::move(values), address};
    };
    const QStringList families = catalog->families();
    if (families.size() >= 2) {
        add(QStringLiteral("font family"), [fonts] { return fonts->familyDropdown(); },
            twoValues(OscArg(catalog->variantsOf(families[0]).first().index),
                      OscArg(catalog->variantsOf(families[1]).first().index)),
            font);
    }
    const QList<FontEntry> variants = catalog->variantsOf(fonts->familyDropdown()->valueText());
    if (variants.size() >= 2) {
        add(QStringLiteral("font variant"), [fonts] { return fonts->variantDropdown(); },
            twoValues(OscArg(variants[0].index), OscArg(variants[1].index)), font);
    }
    const QStringList sizes = fonts->sizeDropdown()->entries();
    if (sizes.size() >= 2) {
        const auto px = [](const QString& entry) { return entry.section(QLatin1Char(' '), 0, 0).toInt(); };
        add(QStringLiteral("font size"), [fonts] { return fonts->sizeDropdown(); },
            twoValues(OscArg(px(sizes[0])), OscArg(px(sizes[1]))), fonts->baseAddress() + QStringLiteral("/size"));
    }
}

// Whether a font row offers a choice on `address`: not while the catalogue
// loads or is empty, nor with one font or one size.
bool fontRowChooses(const FontControls* fonts, const QString& address)
{
    if (!fonts->familyDropdown())
        return false;
    if (address.endsWith(QLatin1String("/size")))
        return fonts->sizeDropdown()->entries().size() >= 2;
    return fonts->familyDropdown()->entries().size() >= 2 || fonts->variantDropdown()->entries().size() >= 2;
}

// Picks item `row` of a dropdown with a tap on it and one on its menu.
template <class T>
void chooseRow(NeumorphicDropdown<T>* dropdown, int row)
{
    tapCentre(dropdown->button());
    NeumorphicMenu* menu = dropdown->menu();
    if (!menu)
        return;
    QPointF at;
    QWidget* target = under(menu, menu->rowGeometry(row).center(), &at);
    tap(target, at);
}

// Opens the dialog of the lowest posterize region with a tap on its part of
// the column, turning the posterizer on first where it is off.
PosterizeRegionDialog* openLowestRegion(LUTEditor* lut)
{
    if (!lut->posterize().on) {
        tapCentre(lut->posterizeButton()->tapArea());
        (void)settle();
    }
    LutPlot* plot = lut->plot();
    const double w = plot->width();
    const double x = (w - 2 * LUTEditor::kMargin) * (LUTPainter::kPosterizePlotShare + 1) / 2 + LUTEditor::kMargin;
    tap(plot, QPointF(x, plot->height() - LUTEditor::kMargin - 3));
    (void)settle();
    return lut->regionDialog();
}

// Escape, to the widget that has the keyboard focus, closes the dialog.
void closeDialog(PosterizeRegionDialog* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && (focus == dialog || dialog->isAncestorOf(focus)) ? focus : dialog, Qt::Key_Escape);
    (void)settle();
}

// The curves, the grade handles under the plot and the posterizer.
void addLutProbes(LUTEditor* lut, QList<Probe>& out)
{
    const auto curve = [](double mid) {
        return OscArgs{OscArg(0.0), OscArg(0.0), OscArg(0.5), OscArg(mid), OscArg(1.0), OscArg(1.0)};
    };
    // A drag on the plot moves the curve of the chosen channel; R, G and B
    // take the press of their button only while the curves are not linked.
    for (LutChannel c : kLutChannels) {
        out << Probe{lut, QStringLiteral("curves ") + lutChannelName(c),
                     [lut, c] {
                         QStringList points;
                         for (const OscArg& a : lut->curves().flatList(c))
                             points << QString::number(a.toReal(), 'g', 4);
                         return points.join(QLatin1Char(' '));
                     },
                     [lut, c] {
                         if (c != LutChannel::Y && lut->curves().linked()) {
                             tapCentre(lut->lockButton());
                             (void)settle();
                         }
                         if (lut->curves().channel() != c) {
                             tapCentre(lut->channelButton(c));
                             (void)settle();
                         }
                         drag(lut->plot(), QPointF(0, -30));
                     },
                     [lut] { return !lut->binding()->isHolding(); }, {curve(0.3), curve(0.7)}, lut->address() + QLatin1Char('/') + lutChannelName(c)};
    }
    if (lut->hasGradeHandles()) {
        // Each handle is grabbed on the strip under the plot where the
        // device's values put it.
        const auto grade = [lut](GradeParam param, std::function<double(const GradeLevels&)> handle,
                                 double a, double b) {
            return Probe{lut, QStringLiteral("grade ") + gradeKey(param),
                         [lut, param] { return QString::number(lut->grade().value(param), 'g', 4); },
                         [lut, handle] {
                             LutPlot* plot = lut->plot();
                             const double pw = LUTPainter::plotWidth(plot->width(), lut->posterize().on);
                             dragFrom(plot, QPointF(LUTEditor::kMargin + handle(lut->grade()) * pw,
                                                    plot->height() - LUTEditor::kMargin / 2),
                                      QPointF(15, 0));
                         },
                         [] { return true; }, twoValues(OscArg(a), OscArg(b)), QString()};
        };
        // Their addresses are found from the values the editor listens on.
        out << grade(GradeParam::shadowLevel, [](const GradeLevels& g) { return g.shadowLevel; }, 0.2, 0.3)
            << grade(GradeParam::shadowBlend, [](const GradeLevels& g) { return g.shadowLevel + g.shadowBlend; }, 0.08, 0.16)
            << grade(GradeParam::midLevel, [](const GradeLevels& g) { return g.midLevel; }, 0.7, 0.8)
            << grade(GradeParam::midBlend, [](const GradeLevels& g) { return g.midLevel + g.midBlend; }, 0.08, 0.16);
    }
    PosterizeButton* poster = lut->posterizeButton();
    if (!poster->isVisibleTo(lut))
        return;
    out << Probe{poster, QStringLiteral("posterize"), [poster] { return poster->isOn() ? QStringLiteral("on") : QStringLiteral("off"); },
                 [poster] { tapCentre(poster->tapArea()); }, [] { return true; }, twoValues(OscArg(1), OscArg(0)),
                 PosterizeState::address(QStringLiteral("enable"))};
    // A region's pattern and colour, and the stripes all regions share, are
    // changed in the dialog a tap on the region opens.
    out << Probe{lut, QStringLiteral("posterize band"),
                 [lut] { return QStringLiteral("%1 %2").arg(lut->posterize().types[0]).arg(lut->posterize().colors[0].value_or(-1)); },
                 [lut] {
                     PosterizeRegionDialog* dialog = openLowestRegion(lut);
                     if (!dialog)
                         return;
                     const int current = int(PosterizeRegionDialog::patternOrder().indexOf(dialog->type()));
                     chooseRow(dialog->patternDropdown(), current == 1 ? 2 : 1);
                     (void)settle();
                     closeDialog(dialog);
                 },
                 [] { return true; },
                 {OscArgs{OscArg(0), OscArg(7), OscArg(0xFF0000)}, OscArgs{OscArg(0), OscArg(1), OscArg(0x0000FF)}},
                 PosterizeState::address(QStringLiteral("band"))};
    out << Probe{lut, QStringLiteral("posterize zebra"),
                 [lut] { return QStringLiteral("%1 %2").arg(lut->posterize().zebraWidth).arg(lut->posterize().zebraRepeat); },
                 [lut] {
                     PosterizeRegionDialog* dialog = openLowestRegion(lut);
                     if (!dialog)
                         return;
                     // The stripes' knobs take input only for a striped pattern.
                     if (!dialog->widthKnob()->isEnabled()) {
                         chooseRow(dialog->patternDropdown(), 1);
                         (void)settle();
                     }
                     drag(dialog->widthKnob(), QPointF(40, -40));
                     (void)settle();
                     closeDialog(dialog);
                 },
                 [] { return true; }, {OscArgs{OscArg(2), OscArg(10)}, OscArgs{OscArg(4), OscArg(20)}},
                 PosterizeState::address(QStringLiteral("zebra"))};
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
                         {OscArgs{OscArg(true)}, OscArgs{OscArg(false)}}, box->oscAddress(),
                         {twoValues(OscArg(1), OscArg(0))}};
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
            // A DAC register the device counts: it only shows what it reads.
            const DacKnob* cell = nullptr;
            for (QWidget* at = knob->parentWidget(); at && !cell; at = at->parentWidget())
                cell = qobject_cast<const DacKnob*>(at);
            out << Probe{knob, QStringLiteral("knob"), [knob] { return QString::number(knob->value(), 'g', 6); },
                         [knob] { dragKnobUntilItMoves(knob->knob()); },
                         [knob] { return !knob->isInteracting(); },
                         {OscArgs{OscArg(low)}, OscArgs{OscArg(high)}}, ownAddress(knob),
                         // An index, or one value of a message that holds several.
                         {twoValues(OscArg(1), OscArg(3)), repeatedValues(twoValues(OscArg(low), OscArg(high)), 3),
                          repeatedValues(twoValues(OscArg(low), OscArg(high)), 4)},
                         {}, cell && cell->isReadOnly()};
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
            Probe p{plain, QStringLiteral("card knob"), [plain] { return QString::number(plain->value(), 'g', 6); },
                    [plain] { drag(plain, QPointF(40, -40)); }, [plain] { return plain->pointerState() == RotaryKnob::KnobState::idle; },
                    quarters(c.min, c.max, c.integer), QString()};
            // A sprite's place comes as send, region, x and y.
            for (QWidget* at = plain; at; at = at->parentWidget()) {
                if (auto* sprites = qobject_cast<SpritePanel*>(at)) {
                    QList<OscArgs> places;
                    for (const OscArgs& v : p.values)
                        places << (OscArgs{OscArg(sprites->sendNumber()), OscArg(sprites->region())} + v + v);
                    p.alternatives << places;
                    break;
                }
            }
            out << p;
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
            const auto free = [grade] { return !grade->binding()->isHolding(); };
            const QList<OscArgs> shifts{OscArgs{OscArg(0.25)}, OscArgs{OscArg(-0.25)}};
            out << Probe{grade, QStringLiteral("grade wheel x"), [arc] { return QString::number(arc->state().wheelX(), 'g', 4); },
                         onDisk, free, shifts, grade->addressOf(QStringLiteral("shift_x"))};
            out << Probe{grade, QStringLiteral("grade wheel y"), [arc] { return QString::number(arc->state().wheelY(), 'g', 4); },
                         onDisk, free, shifts, grade->addressOf(QStringLiteral("shift_y"))};
            out << Probe{grade, QStringLiteral("grade arc"), [arc] { return QString::number(arc->state().arcValue(), 'g', 4); },
                         onRing, free, {OscArgs{OscArg(0.5)}, OscArgs{OscArg(-0.5)}},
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
                         AnalogFormatModeDropdown::kInterlaced, {},
                         // Composite shows whatever the interlaced flag says.
                         {{AnalogFormatModeDropdown::kComposite, OscArgs{OscArg(false)}}}};
            // The composite flag: composite is chosen away from, or chosen.
            out << Probe{mode, QStringLiteral("composite dropdown"), [mode] { return QString::number(int(mode->mode())); },
                         [mode] {
                             tapCentre(mode->dropdown()->button());
                             NeumorphicMenu* menu = mode->dropdown()->menu();
                             if (!menu)
                                 return;
                             QPointF at;
                             const int row = mode->mode() == AnalogFormatMode::composite ? 0 : 2;
                             QWidget* target = under(menu, menu->rowGeometry(row).center(), &at);
                             tap(target, at);
                         },
                         [] { return true; }, {OscArgs{OscArg(false)}, OscArgs{OscArg(true)}},
                         AnalogFormatModeDropdown::kComposite};
        } else if (auto* lut = qobject_cast<LUTEditor*>(w)) {
            addLutProbes(lut, out);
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
                         }, [colour] { return !colour->binding()->isHolding(); },
                         {rgb(255, 0, 0), rgb(0, 0, 255)}, ownAddress(colour)};
        } else if (auto* field = qobject_cast<NetworkField*>(w)) {
            // Typed over, as a user does: click, select all, type. The
            // address fields are greyed while DHCP is on: the user unticks it first.
            out << Probe{field, QStringLiteral("network field"), [field] { return field->text(); },
                         [field] {
                             if (!field->fieldEnabled()) {
                                 for (QWidget* at = field; at; at = at->parentWidget()) {
                                     if (auto* form = qobject_cast<NetworkSetupSection*>(at)) {
                                         tapCentre(form->dhcpBox());
                                         (void)settle();
                                         break;
                                     }
                                 }
                             }
                             // Through the window: a press sent to the editor
                             // itself does not give it the focus.
                             QWidget* editor = field->editor();
                             scrollIntoView(editor);
                             (void)settle();
                             QWidget* top = editor->window();
                             QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                                               editor->mapTo(top, editor->rect().center()));
                             // Keys only where the click put the focus.
                             QWidget* focus = QApplication::focusWidget();
                             if (focus != editor)
                                 return;
                             QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
                             QTest::keyClicks(focus, field->text() == QLatin1String("10.1.2.3") ? QStringLiteral("10.1.2.9")
                                                                                               : QStringLiteral("10.1.2.3"));
                         },
                         [] { return true; }, {OscArgs{OscArg(QStringLiteral("10.1.2.3"))}, OscArgs{OscArg(QStringLiteral("10.1.2.4"))}},
                         QString()};
        } else if (auto* canvas = qobject_cast<ShapeCanvas*>(w)) {
            for (const CanvasDrag& d : canvasDrags(canvas))
                out << Probe{canvas, QStringLiteral("canvas ") + d.key, d.shown, d.userChange, [] { return true; },
                             d.values, canvasAddress(canvas, d.key)};
        } else if (auto* fonts = qobject_cast<FontControls*>(w)) {
            addFontProbes(fonts, out);
        } else if (auto* layer = qobject_cast<TextLayerDropdown*>(w)) {
            if (!layer->dropdown() || layer->baseAddress().isEmpty())
                continue;
            const auto dropdown = [layer] { return layer->dropdown(); };
            out << Probe{layer, QStringLiteral("text layer"), [layer] { return layer->dropdown()->valueText(); },
                         [dropdown] { chooseOther(dropdown); }, [] { return true; },
                         twoValues(OscArg(TextLayerDropdown::kIn), OscArg(TextLayerDropdown::kAbove)),
                         layer->baseAddress() + QStringLiteral("/osd")};
        } else if (auto* name = qobject_cast<InputLabelField*>(w)) {
            // Clicked through the window, which starts the edit; typed, then Enter.
            out << Probe{name, QStringLiteral("input name"), [name] { return name->label(); },
                         [name] {
                             scrollIntoView(name);
                             (void)settle();
                             QWidget* top = name->window();
                             QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                                               name->mapTo(top, name->rect().center()));
                             // Keys only where the click put the focus.
                             QWidget* focus = QApplication::focusWidget();
                             if (focus != name->editor() || !name->isEditing())
                                 return;
                             QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
                             QTest::keyClicks(focus, QStringLiteral("Typed"));
                             QTest::keyClick(focus, Qt::Key_Return);
                         },
                         [name] { return !name->isEditing(); },
                         twoValues(OscArg(QStringLiteral("Cam A")), OscArg(QStringLiteral("Cam B"))), name->address()};
        } else if (auto* front = qobject_cast<FrontPanelSection*>(w)) {
            AppButton* lock = front->lockButton();
            out << Probe{lock, QStringLiteral("lock button"),
                         [lock] { return lock->options().selected ? QStringLiteral("on") : QStringLiteral("off"); },
                         [lock] { tapCentre(lock); }, [] { return true; }, twoValues(OscArg(true), OscArg(false)),
                         FrontPanelSection::kLocked};
        } else if (auto* sync = qobject_cast<SyncSettingsSection*>(w)) {
            const auto shownMode = [sync] {
                QStringList on;
                for (SyncTile* t : {sync->lockedTile(), sync->componentTile(), sync->externalTile()})
                    on << (t->isSelected() ? QStringLiteral("on") : QStringLiteral("off"));
                return on.join(QLatin1Char(' '));
            };
            out << Probe{sync, QStringLiteral("sync tiles"), shownMode,
                         [sync] { tapCentre(sync->lockedTile()->isSelected() ? sync->componentTile() : sync->lockedTile()); },
                         [] { return true; },
                         twoValues(OscArg(SyncSettingsSection::kLocked), OscArg(SyncSettingsSection::kComponent)),
                         SyncSettingsSection::kSyncMode};
            // The genlock takes no press while the return is locked to the
            // sends: the user picks another sync first.
            AppButton* genlock = sync->genlockButton();
            out << Probe{genlock, QStringLiteral("genlock button"),
                         [genlock] { return genlock->options().selected ? QStringLiteral("on") : QStringLiteral("off"); },
                         [sync, genlock] {
                             if (!sync->dacGenlockEnabled()) {
                                 tapCentre(sync->componentTile());
                                 (void)settle();
                             }
                             tapCentre(genlock);
                         },
                         [] { return true; }, twoValues(OscArg(true), OscArg(false)), SyncSettingsSection::kDacGenlock};
        } else {
            addDropdown<QString>(w, out) || addDropdown<int>(w, out) || addDropdown<double>(w, out);
        }
    }
    // The canvas last: what it draws is set by the controls around it first.
    std::stable_partition(out.begin(), out.end(), [](const Probe& p) { return !qobject_cast<ShapeCanvas*>(p.control); });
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
        for (auto* b : holder->findChildren<OscBinding*>(Qt::FindDirectChildrenOnly)) {
            if (b->flow() == OscFlow::both && !b->oscAddress().isEmpty())
                out << OscRegistry::normalize(b->oscAddress());
        }
    }
    return out;
}

// The two values `values` shows on `probe` after each is dispatched to
// `address`; the registry's value is put back after.
QStringList shownFor(const Probe& probe, const QString& address, const QList<OscArgs>& values)
{
    auto& registry = OscRegistry::instance();
    const OscParam* param = registry.allParams().find(address);
    const OscArgs before = param ? param->value() : OscArgs{};
    QStringList seen;
    for (const OscArgs& v : values) {
        registry.dispatch(address, v);
        (void)settle();
        seen << probe.shown();
    }
    if (!before.isEmpty()) {
        registry.dispatch(address, before);
        (void)settle();
    }
    return seen;
}

// For each probe without an address of its own, the address whose two
// device values show differently on it: first among those the control and
// the widgets around it listen on, each pair of values tried; then among
// every listened address. The registry's values are put back.
void findFedAddresses(QWidget* page, QList<Probe>& probes)
{
    QList<Probe*> open;
    for (Probe& p : probes) {
        if (!p.address.isEmpty())
            continue;
        QStringList around;
        for (const QWidget* at = p.control; at && at != page->parentWidget(); at = at->parentWidget()) {
            for (const QString& a : listensOn(at)) {
                if (!around.contains(a))
                    around << a;
            }
        }
        QList<QList<OscArgs>> pairs{p.values};
        pairs << p.alternatives;
        for (const QString& address : std::as_const(around)) {
            for (const QList<OscArgs>& values : std::as_const(pairs)) {
                const QStringList s = shownFor(p, address, values);
                if (s.size() == 2 && s[0] != s[1]) {
                    p.address = address;
                    p.values = values;
                    break;
                }
            }
            if (!p.address.isEmpty())
                break;
        }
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
        for (auto* b : qobject_cast<OscValueLabel*>(w) ? QList<OscBinding*>{}
                                                        : w->findChildren<OscBinding*>(Qt::FindDirectChildrenOnly))
            listens = listens || (b->flow() == OscFlow::both && !b->oscAddress().isEmpty());
        // A button that does not stay down acts; it shows no value. A
        // scroll area other than a text editor only moves what it holds.
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const bool acts = qobject_cast<TapButton*>(w) || (button && !button->isCheckable());
        const auto* scroll = qobject_cast<QAbstractScrollArea*>(w);
        const bool input = w->focusPolicy() != Qt::NoFocus && !acts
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
    if (formatTiles.contains(QString::fromLatin1(w->metaObject()->className())))
        return true;
    // The warning glyph only shows whether send 3 would be taken off.
    if (qobject_cast<const RotationWarningIcon*>(w))
        return true;
    // The return's sync greys the format dropdowns and the TBC box; the
    // sync card is where the user changes it, and its driver checks it.
    if ((qobject_cast<const VideoFormatSelectionSection*>(w) || qobject_cast<const ReturnTbcToggle*>(w))
        && (address == ReturnSync::kSyncMode || address == ReturnSync::kDacGenlock))
        return true;
    // The TBC box takes no tap outside component sync, set on another page.
    if (auto* tbc = qobject_cast<const ReturnTbcToggle*>(w); tbc && tbc->checkbox()->config().readOnly)
        return true;
    // The store's sprite list changes only with an upload (the user's pick
    // from it is no device value); a reset carries no value.
    if (qobject_cast<const SpritePanel*>(w)
        && (address == spriteAddresses::kCount || address == spriteAddresses::kInfo || address == configAddresses::kReset))
        return true;
    if (auto* fonts = qobject_cast<const FontControls*>(w))
        return !fontRowChooses(fonts, address);
    // The posterizer is send 1's: other editors keep its button hidden.
    if (auto* lut = qobject_cast<const LUTEditor*>(w);
        lut && address.startsWith(PosterizeState::address(QString())) && !lut->posterizeButton()->isVisibleTo(lut))
        return true;
    // The canvas draws every value of its place, but the pointer moves only
    // the handles of its mode: the other values are set by the knobs, fields
    // and menus around it, each checked where it is.
    if (auto* canvas = qobject_cast<const ShapeCanvas*>(w)) {
        for (const CanvasDrag& d : canvasDrags(const_cast<ShapeCanvas*>(canvas))) {
            if (canvasAddress(canvas, d.key) == address)
                return false;
        }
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
            if (!covered)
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
    // Fonts of two families, one in two variants, so that each of the font
    // row's dropdowns has a choice.
    sim::SimFonts* fonts = sim::installFontHandlers(m_window->device.sim);
    fonts->addFont(QStringLiteral("Sans"), QStringLiteral("Regular"), QStringLiteral("24,40"));
    fonts->addFont(QStringLiteral("Sans"), QStringLiteral("Bold"), QStringLiteral("24,40"));
    fonts->addFont(QStringLiteral("Mono"), QStringLiteral("Regular"), QStringLiteral("16,32"));
    QVERIFY(m_window->open(QSize(1400, 1000)));
    g_window = &m_window->device.root;
    // Keys go to the focus widget of the active window.
    g_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g_window));
    // Showing each page once lets what binds late (tabs, catalogues) bind.
    for (int i = 0; i < int(pageDestinations().size()); ++i)
        m_window->show(i);
    // An input connected: only then do its tiles show the name the user
    // edits. Input 4, which never has send 3's page covered (that takes
    // one of the first three, shown on send 3 while send 1 is turned).
    QVERIFY(pushAndWait(m_window->device.sim, QStringLiteral("/input/4/connected"), {true}));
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

// What a page's earlier tabs found: the addresses of controls fed by their
// card, and the controls already checked. A control a tab leaves as it was
// is not checked again under the next tab.
struct PageChecks {
    QHash<QString, std::pair<QString, QList<OscArgs>>> fed;
    QSet<QString> checked;
};

// A control and what of it a probe reads; with the address, once known.
QString probeKey(const Probe& p)
{
    return QString::number(quintptr(p.control), 16) + QLatin1Char(' ') + p.kind + QLatin1Char(' ') + p.address;
}

// The faults of the controls `page` shows now, each a line.
QStringList checkShown(QWidget* page, sim::DeviceSim& sim, const QString& where, PageChecks& before)
{
    QList<Probe> probes = probesOf(page);
    const QStringList missing = uncovered(page, probes);
    if (!missing.isEmpty())
        return {where + QStringLiteral(": no driver for ") + missing.join(QStringLiteral("; "))};
    QList<QString> unaddressed;
    for (Probe& p : probes) {
        unaddressed << (p.address.isEmpty() ? probeKey(p) : QString());
        if (const auto found = before.fed.constFind(unaddressed.last()); p.address.isEmpty() && found != before.fed.cend()) {
            p.address = found->first;
            p.values = found->second;
        }
    }
    findFedAddresses(page, probes);
    for (qsizetype i = 0; i < probes.size(); ++i) {
        if (!unaddressed[i].isEmpty() && !probes[i].address.isEmpty())
            before.fed.insert(unaddressed[i], {probes[i].address, probes[i].values});
    }
    const QStringList unprobed = unfollowed(page, probes);
    if (!unprobed.isEmpty())
        return {where + QStringLiteral(": no driver for ") + unprobed.join(QStringLiteral("; "))};

    QStringList faults;
    QStringList unchanged;
    int checked = 0;
    int earlier = 0;
    for (const Probe& p : std::as_const(probes)) {
        if (p.address.isEmpty() || !p.control->isVisible() || !p.control->isEnabled())
            continue;
        if (before.checked.contains(probeKey(p))) {
            ++earlier;
            continue;
        }
        for (const auto& [address, value] : p.deviceFirst) {
            if (!pushAndWait(sim, address, variants(value)) || !settle())
                return {where + QStringLiteral(": no device value on ") + address};
        }
        // A device value that moves the control, then the user's change.
        QString deviceShown;
        OscArgs deviceValue;
        for (const OscArgs& v : p.values) {
            const QString shownBefore = p.shown();
            if (!pushAndWait(sim, p.address, variants(v)) || !settle())
                return {where + QStringLiteral(": no device value on ") + p.address};
            if (p.shown() != shownBefore || v == p.values.last()) {
                deviceShown = p.shown();
                deviceValue = v;
                break;
            }
        }
        p.userChange();
        (void)settle();
        if (p.followsOnly) {
            ++checked;
            before.checked.insert(probeKey(p));
            if (p.shown() != deviceShown) {
                faults << QStringLiteral("%1: %2 moved to %3 under the user's drag, though it only shows the device's")
                              .arg(where, describe(p), p.shown());
                continue;
            }
            const OscArgs& other = deviceValue == p.values.first() ? p.values.last() : p.values.first();
            if (!pushAndWait(sim, p.address, variants(other)) || !settle())
                return {where + QStringLiteral(": no device value on ") + p.address};
            if (p.shown() == deviceShown)
                faults << QStringLiteral("%1: %2 still shows %3 after another device value").arg(where, describe(p), deviceShown);
            continue;
        }
        if (p.shown() == deviceShown) {
            unchanged << p.kind + QStringLiteral(" on ") + p.address;
            continue;  // read-only in this state: nothing the user changed
        }
        ++checked;
        before.checked.insert(probeKey(p));
        if (!QTest::qWaitFor(p.settled, kSocketWaitMs) || !pushAndWait(sim, p.address, variants(deviceValue)) || !settle())
            return {where + QStringLiteral(": no device value on ") + p.address};
        if (p.shown() != deviceShown)
            faults << QStringLiteral("%1: %2 shows %3 for the device's %4").arg(where, describe(p), p.shown(), deviceShown);
    }
    qInfo("%s: %d of %d controls checked, %d under an earlier tab; the user changed nothing on: %s", qPrintable(where),
          checked, int(probes.size()), earlier, qPrintable(unchanged.join(QStringLiteral(", "))));
    return faults;
}

void FollowCheckTest::deviceValueAfterAUserChange()
{
    QFETCH(int, page);
    QWidget* shown = m_window->show(page);
    QVERIFY(shown);
    const QString label = pageDestinations()[size_t(page)].label;
    sim::DeviceSim& sim = m_window->device.sim;
    PageChecks checks;
    QStringList faults = checkShown(shown, sim, label, checks);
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
            // A font row shown for the first time asks for the catalogue.
            for (FontControls* fonts : shown->findChildren<FontControls*>()) {
                if (fonts->isVisible())
                    QTRY_VERIFY_WITH_TIMEOUT(fonts->familyDropdown(), kSocketWaitMs);
            }
            faults << checkShown(shown, sim, label + QStringLiteral(", tab ") + shape->tabLabels()[t], checks);
        }
        tap(shape->tabBar(), QPointF(double(shape->tabBar()->width()) / n / 2, shape->tabBar()->height() / 2.0));
        QVERIFY(settle());
    }
    // Each in full: a failure's message is cut.
    for (const QString& fault : std::as_const(faults))
        qWarning("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(FollowCheckTest)
#include "tst_follow_check.moc"
