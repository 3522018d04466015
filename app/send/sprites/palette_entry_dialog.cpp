/*
 * Builds a modal editor for one colour, its opacity and a copper mark, and reports each edit
 * through the owner's hooks as it happens. The picker and the slider lead to pickColour() and
 * slideAlpha(), which store the working value, pass colour and opacity together to onEdit and then
 * refresh the controls. The copper state is not stored here: a press asks the owner to act, and
 * refresh() reads the outcome back through isCopper. Closing the dialog undoes nothing by itself.
 */
#include "app/send/sprites/palette_entry_dialog.h"

#include "app/color/oklch_color_picker.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/controls/common/palette.h"
#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/layout/grid_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {

// The colour is rebuilt from red, green and blue to drop its alpha channel, so opacity lives in
// m_alpha alone. An alpha outside the range is clamped, so 300 starts as 255.
PaletteEntryDialog::PaletteEntryDialog(int entry, QColor colour, int alpha, Hooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_entry(entry)
    , m_colour(QColor(colour.red(), colour.green(), colour.blue()))
    , m_alpha(std::clamp(alpha, 0, 255))
    , m_hooks(std::move(hooks))
{
    const GridTokens tokens = GridProvider::of(parent);
    const int gap = int(1.5 * tokens.u());
    setModal(true);
    setWindowTitle(QStringLiteral("Palette colour %1").arg(entry));
    styleDialog(this);

    auto* column = new QVBoxLayout(this);
    // The widgets are created without a parent; the layouts they are added to place them under the
    // dialog, which deletes them with itself.
    auto* title = new QLabel(QStringLiteral("Palette colour %1").arg(entry));
    const TextStyle heading = tokens.textHeading();
    title->setFont(heading.font());
    title->setStyleSheet(QStringLiteral("color: %1").arg(heading.color.name()));
    column->addWidget(title);

    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    OklchColorPickerConfig picker;
    picker.color = m_colour;
    picker.side = kPickerSide;
    picker.onChanged = [this](const QColor& c) { pickColour(c); };
    m_picker = new OklchColorPicker(picker);
    body->addWidget(m_picker, 0, Qt::AlignHCenter);
    body->addSpacing(gap);

    auto* opacity = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Opacity"));
    const TextStyle labelStyle = tokens.textLabel();
    label->setFont(labelStyle.font());
    label->setStyleSheet(QStringLiteral("color: %1").arg(labelStyle.color.name()));
    opacity->addWidget(label);
    NeumorphicSliderConfig slider;
    slider.min = 0;
    slider.max = 255;
    slider.value = m_alpha;
    slider.defaultValue = 255;
    slider.onChanged = [this](double v) { slideAlpha(v); };
    m_slider = new NeumorphicSlider(slider);
    opacity->addWidget(m_slider, 1);
    m_percent = new QLabel;
    const TextStyle caption = tokens.textCaption();
    m_percent->setFont(caption.font());
    m_percent->setStyleSheet(QStringLiteral("color: %1").arg(caption.color.name()));
    m_percent->setMinimumWidth(int(3.5 * tokens.u()));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    opacity->addWidget(m_percent);
    body->addLayout(opacity);
    body->addSpacing(gap);

    AppButton::Options copper;
    copper.onPressed = [this] { pressCopper(); };
    copper.icon = drawnIcon(Icon::gradient);
    copper.accent = QColor::fromRgba(kCopperAccent);
    copper.label = QStringLiteral("Copper");
    m_copper = new AppButton(copper);
    m_copper->setSizePolicy(QSizePolicy::Expanding, m_copper->sizePolicy().verticalPolicy());
    m_copper->setMinimumWidth(kContentWidth);
    body->addWidget(m_copper);
    column->addWidget(content);

    m_done = new QPushButton(QStringLiteral("Done"));
    m_done->setFlat(true);
    m_done->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 6px 14px; }").arg(palette::styleName(palette::kPrimary)));
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(m_done, 0, Qt::AlignRight);
    // Must come last, since it writes to the copper button, the percentage label and the slider.
    refresh();
}

int PaletteEntryDialog::percentOf(int alpha)
{
    // 128 gives 50.2 and shows as 50. The ends are rounded too: 1 shows as 0 and 254 as 100, so
    // the label cannot tell them from 0 and 255.
    return int(std::lround(alpha * 100.0 / 255.0));
}

void PaletteEntryDialog::pickColour(const QColor& colour)
{
    m_colour = QColor(colour.red(), colour.green(), colour.blue());
    // The owner hears of the edit before refresh() asks for the copper state, so a change it makes
    // in response shows at once.
    if (m_hooks.onEdit)
        m_hooks.onEdit(m_colour, m_alpha);
    refresh();
}

void PaletteEntryDialog::slideAlpha(double value)
{
    // Rounding NaN or infinity to an integer has no defined result, so such a value leaves the
    // opacity as it was.
    if (!std::isfinite(value))
        return;
    // 127.6 becomes 128. The bounds are long because lround() returns long and std::clamp needs
    // one common type.
    m_alpha = int(std::clamp(std::lround(value), 0L, 255L));
    if (m_hooks.onEdit)
        m_hooks.onEdit(m_colour, m_alpha);
    refresh();
}

void PaletteEntryDialog::pressCopper()
{
    if (m_hooks.onCopper)
        m_hooks.onCopper();
    refresh();
}

void PaletteEntryDialog::refresh()
{
    // Without an isCopper hook the mark counts as off.
    const bool on = m_hooks.isCopper && m_hooks.isCopper();
    m_copper->setLabel(on ? QStringLiteral("Copper on") : QStringLiteral("Copper"));
    m_copper->setSelected(on);
    m_percent->setText(QStringLiteral("%1%").arg(percentOf(m_alpha)));
    // Works on a copy of the slider's present settings, so its range, default and callback
    // survive. The value written back is the rounded one: a slide to 127.6 ends at 128.
    NeumorphicSliderConfig slider = m_slider->config();
    slider.value = m_alpha;
    m_slider->setConfig(slider);
}

} // namespace velto
