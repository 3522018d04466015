// Sliders idle and held, checkboxes on and off, dropdowns of each item type
// (enabled, hovered, disabled) and an open, scrolled menu.
#include "tools/gallery/gallery.h"

#include "app/controls/text/bundled_fonts.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/inputs/osc_checkbox.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/text/text_style.h"
#include "app/controls/common/palette.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_slider_dropdown {

namespace {

using namespace velto;

// Each entry calls this first, so the bundled fonts are registered before any caption or control
// is built. The background is painted from the palette's Window colour, which works only with auto
// fill switched on.
QWidget* sheet(QColor background = QColor::fromRgba(palette::kCard))
{
    registerBundledFonts();
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    w->setPalette(pal);
    return w;
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    // Plain text keeps the label from reading a caption as markup.
    l->setTextFormat(Qt::PlainText);
    TextStyle s;
    s.family = QStringLiteral("DINPro");
    s.size = 11;
    l->setFont(s.font());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(0xFF9E9E9E));
    l->setPalette(pal);
    return l;
}

// Presses the slider at `along` and keeps it held, so the picture shows the
// amber fill of a drag.
void hold(NeumorphicSlider* slider, double along)
{
    // `along` is measured in the slider's own pixels, from the left on a horizontal slider and
    // from the top on a vertical one. The other coordinate is the middle of the widget, so that
    // the press lands on the track. No release is ever sent, and this is what keeps the slider
    // held.
    const bool vertical = slider->config().axis == SliderAxis::vertical;
    const QPointF at = vertical ? QPointF(slider->width() / 2.0, along) : QPointF(along, slider->height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &e);
}

// Lays out a hidden tree at once, top down, as showing it would.
void settle(QWidget* w)
{
    if (w->layout())
        w->layout()->activate();
    // Takes direct children only, since the recursion reaches the deeper ones after their parent's
    // layout has run.
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        settle(child);
}

// Sends only the enter event. With no leave event after it, the widget stays hovered until it is
// painted.
void hover(QWidget* w)
{
    QEnterEvent e(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(w, &e);
}

// A horizontal slider from 0 to 1 whose default is the middle. The callback does nothing, so a
// change by dragging is not reported anywhere. Designated initialisers must follow the order in
// which the members are declared, so a new one has to go in its proper place.
NeumorphicSliderConfig crossfader(double value)
{
    return {.min = 0, .max = 1, .value = value, .onChanged = [](double) {}, .defaultValue = 0.5,
            .axis = SliderAxis::horizontal, .length = 400, .trackThickness = 14, .thumbLength = 36};
}

// The vertical counterpart, from 0 to 100, with its default at the top of the range instead of the
// middle.
NeumorphicSliderConfig fader(double value)
{
    return {.min = 0, .max = 100, .value = value, .onChanged = [](double) {}, .defaultValue = 100,
            .axis = SliderAxis::vertical, .length = 200, .trackThickness = 8, .thumbLength = 24};
}

// The entries select 29.97 with the same literal as in this list, so both are the same double and
// compare equal. A value computed as 30000 / 1001 would not match.
const QList<double> kRates{60.0, 59.94, 50.0, 30.0, 29.97, 25.0, 24.0, 23.976};

} // namespace

VELTO_GALLERY_ENTRY("slider_dropdown_sliders", 760, 300, [] {
    QWidget* w = sheet();
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
    auto* idle = new NeumorphicSlider(crossfader(0.5));
    auto* held = new NeumorphicSlider(crossfader(0.2));
    // Presses at 320 on a slider 400 long, well away from its starting value of 0.2. This happens
    // before the slider is in the grid, so the press uses the size it has from construction.
    hold(held, 320);
    grid->addWidget(caption(QStringLiteral("crossfader 0.5")), 0, 0);
    grid->addWidget(idle, 1, 0);
    grid->addWidget(caption(QStringLiteral("crossfader held")), 2, 0);
    grid->addWidget(held, 3, 0);
    // The empty fifth row takes the spare height, so the captions and crossfaders stay together at
    // the top.
    grid->setRowStretch(4, 1);

    // Has no parent at first; adding it to the grid below hands over its ownership and gives the
    // faders their parent widget.
    auto* faders = new QHBoxLayout;
    faders->setSpacing(18);
    auto* top = new NeumorphicSlider(fader(100));
    auto* mid = new NeumorphicSlider(fader(40));
    auto* low = new NeumorphicSlider(fader(0));
    // The held fader starts at 70 and is pressed 60 px from its top, next to three idle ones at
    // the maximum, at 40 and at the minimum.
    auto* heldFader = new NeumorphicSlider(fader(70));
    hold(heldFader, 60);
    for (QWidget* f : {static_cast<QWidget*>(top), static_cast<QWidget*>(mid), static_cast<QWidget*>(low),
                       static_cast<QWidget*>(heldFader)})
        faders->addWidget(f);
    // Spans all five rows of the second column, so the tall faders do not stretch any single row
    // of the crossfader column.
    grid->addLayout(faders, 0, 1, 5, 1, Qt::AlignTop);
    return w;
});

VELTO_GALLERY_ENTRY("slider_dropdown_checkboxes", 420, 130, [] {
    QWidget* w = sheet();
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(26);
    // Binding is off in each configuration, so the boxes show exactly the values given here and do
    // not depend on anything in the registry.
    const struct {
        const char* text;
        OscCheckboxConfig config;
    } boxes[] = {
        {"off", {.value = false, .oscBindEnabled = false}},
        {"on", {.value = true, .oscBindEnabled = false}},
        {"read-only on", {.value = true, .readOnly = true, .oscBindEnabled = false}},
        {"on, 40 px", {.value = true, .size = 40, .oscBindEnabled = false}},
        {"off, 40 px", {.value = false, .size = 40, .oscBindEnabled = false}},
    };
    int column = 0;
    for (const auto& b : boxes) {
        grid->addWidget(new OscCheckbox(b.config), 0, column, Qt::AlignCenter);
        // The column advances only in this second call, so a box and its caption share one column.
        grid->addWidget(caption(QString::fromLatin1(b.text)), 1, column++, Qt::AlignCenter);
    }
    return w;
});

VELTO_GALLERY_ENTRY("slider_dropdown_dropdowns", 620, 240, [] {
    QWidget* w = sheet();
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(24);
    // These dropdowns cover text, decimal and whole-number items. The first two have no label map,
    // so their items are shown from the values themselves.
    auto* resolution = new OscDropdown<QString>(
        {.label = QStringLiteral("Resolution"), .items = {QStringLiteral("1920x1080"), QStringLiteral("1280x720")},
         .value = QStringLiteral("1920x1080"), .width = 175});
    auto* rate = new OscDropdown<double>(
        {.label = QStringLiteral("Framerate"), .items = kRates, .value = 29.97, .width = 160});
    // The value is 1, so the button shows "Flat field" from the label map. displayLabel gives a
    // caption that differs from the label, and the third name is far longer than the others for a
    // width of 170.
    auto* mode = new OscDropdown<int>({.label = QStringLiteral("Mode"), .items = {0, 1, 2}, .value = 1,
                                       .displayLabel = QStringLiteral("DTG1 Mode"), .width = 170,
                                       .labels = {{0, QStringLiteral("Off")}, {1, QStringLiteral("Flat field")},
                                                  {2, QStringLiteral("A very long gradient pattern name")}}});
    auto* hovered = new NeumorphicDropdown<int>({.label = QStringLiteral("Hovered"), .items = {0, 1}, .value = 0,
                                                 .onChanged = [](const int&) {}, .width = 160,
                                                 .labels = {{0, QStringLiteral("Flat")}, {1, QStringLiteral("Gradient")}}});
    // The enter event goes to the inner button, because Qt does not pass an enter event sent to
    // the outer widget on to its children.
    hover(hovered->button());
    auto* disabled = new OscDropdown<QString>({.label = QStringLiteral("Color space"),
                                               .items = {QStringLiteral("YUV 4:2:2")}, .value = QStringLiteral("YUV 4:2:2"),
                                               .enabled = false, .width = 175});
    // Has a single item, is disabled and hides its caption.
    auto* noCaption = new NeumorphicDropdown<int>({.label = QStringLiteral("Sprite"), .items = {0}, .value = 0,
                                                   .onChanged = [](const int&) {}, .enabled = false, .showLabel = false,
                                                   .width = 160, .height = 40,
                                                   .labels = {{0, QStringLiteral("no sprites")}}});
    grid->addWidget(resolution, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(rate, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(mode, 0, 2, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(hovered, 1, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(disabled, 1, 1, Qt::AlignTop | Qt::AlignLeft);
    // Aligned to the bottom, unlike the others: without a caption above it, top alignment would
    // put its button higher than its neighbours' buttons.
    grid->addWidget(noCaption, 1, 2, Qt::AlignBottom | Qt::AlignLeft);
    return w;
});

// The menu opens over the window that holds the dropdown, so this picture
// is that window, with the dropdown placed by hand.
VELTO_GALLERY_ENTRY("slider_dropdown_menu", 420, 420, [] {
    QWidget* w = sheet(QColor::fromRgba(0xFF1C1C1E));
    // This window has no layout, so it needs its size set here and both dropdowns get explicit
    // geometry from their size hints.
    w->resize(420, 420);
    // Three more rates make eleven items, with the selected 29.97 in fifth place, so the list is
    // long enough to need scrolling.
    auto* rate = new OscDropdown<double>(
        {.label = QStringLiteral("Framerate"), .items = kRates + QList<double>{15.0, 12.0, 10.0}, .value = 29.97,
         .width = 180},
        w);
    rate->setGeometry(QRect(QPoint(30, 170), rate->sizeHint()));
    auto* shortList = new OscDropdown<QString>(
        {.label = QStringLiteral("Resolution"), .items = {QStringLiteral("1920x1080"), QStringLiteral("1280x720")},
         .value = QStringLiteral("1920x1080"), .width = 160},
        w);
    // Starts at x = 235, to the right of the first dropdown, which begins at 30 and is 180 wide,
    // so it ends near 210.
    shortList->setGeometry(QRect(QPoint(235, 30), shortList->sizeHint()));
    // The layouts must run before the menu opens, because the menu is placed from the position and
    // size of the dropdown's parts.
    settle(w);
    rate->dropdown()->showDropdownMenu();
    return w;
});

} // namespace gallery_slider_dropdown
