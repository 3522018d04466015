/*
 * Builds the popup that edits one region's colour and pattern, and the width and repeat of the
 * stripes. The constructor lays out the controls from the setup and ties each to a callback in it,
 * while m_type and m_color hold the current choice. A new pattern passes through setType, which
 * updates the dropdown, then the knobs, then the owner. Edits are reported as they happen, so
 * accept() only closes the dialog and carries no result.
 */
#include "app/color/posterize_region_dialog.h"

#include "app/controls/common/app_button.h"
#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/layout/grid_provider.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace velto {

namespace {

const QColor kBackground(0x1E, 0x1E, 0x22);

bool hasStripes(int type)
{
    // 1 to 4 are the zebra patterns. For 0 and 7 the width and repeat knobs are disabled.
    return type >= 1 && type <= 4;
}

// The colour itself, when no picker is given.
class Swatch final : public QWidget {
public:
    Swatch(int color, QWidget* parent) : QWidget(parent), color(color) { setFixedHeight(40); }
    int color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        // The colour holds 0xRRGGBB only, so an opaque alpha byte is put on top: 0x336699 becomes
        // 0xFF336699.
        p.setBrush(QColor::fromRgb(QRgb(0xFF000000u | unsigned(color))));
        // Half a pixel inwards, the 1 px outline falls on whole pixels and is not cut off at the
        // widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

const QList<int>& PosterizeRegionDialog::patternOrder()
{
    static const QList<int> order{7, 1, 2, 3, 4, 0};
    return order;
}

QString PosterizeRegionDialog::patternName(int type)
{
    switch (type) {
    case 7: return QStringLiteral("None (solid)");
    case 1: return QStringLiteral("Zebra ↗");
    case 2: return QStringLiteral("Zebra ↖");
    case 3: return QStringLiteral("Zebra —");
    case 4: return QStringLiteral("Zebra |");
    case 0: return QStringLiteral("Original");
    // An unlisted type shows as its number, so 5 reads "5".
    default: return QString::number(type);
    }
}

PosterizeRegionDialog::PosterizeRegionDialog(RegionDialogSetup setup, QWidget* parent)
    : QDialog(parent)
    , m_setup(std::move(setup))
    , m_type(m_setup.type)
    , m_color(m_setup.color)
{
    const GridTokens tokens = GridProvider::of(parent);
    const double u = tokens.u();
    // Regions count from 0, the title from 1: region 0 is "Region 1".
    setWindowTitle(QStringLiteral("Region %1").arg(m_setup.region + 1));
    // The dialog deletes itself once closed, so it must be created with new and pointers to it end
    // with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // A popup closes on a tap outside it, and is modal while it is open.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(2 * u), int(2 * u), int(2 * u), int(2 * u));
    column->setSpacing(0);
    column->addWidget(styledLabel(windowTitle(), tokens.textHeading(), this));
    column->addSpacing(int(u));

    const auto onColor = [this](int rgb) {
        // Bits above the low 24 are dropped, so 0xFF336699 from a picker is kept and reported as
        // 0x336699.
        m_color = rgb & 0xFFFFFF;
        if (auto* swatch = dynamic_cast<Swatch*>(m_swatch)) {
            swatch->color = m_color;
            swatch->update();
        }
        if (m_setup.onColor)
            m_setup.onColor(m_color);
    };
    m_swatch = m_setup.colorPicker ? m_setup.colorPicker(m_color, onColor, this) : new Swatch(m_color, this);
    column->addWidget(m_swatch, 0, Qt::AlignHCenter);
    column->addSpacing(int(1.5 * u));

    auto* patternRow = new QHBoxLayout;
    patternRow->setSpacing(0);
    patternRow->addWidget(styledLabel(QStringLiteral("Pattern"), tokens.textLabel().withColor(Qt::white), this));
    patternRow->addSpacing(int(u));
    NeumorphicDropdownConfig<int> pattern;
    pattern.items = patternOrder();
    pattern.value = m_type;
    pattern.showLabel = false;
    pattern.width = std::numeric_limits<double>::infinity();
    for (int t : patternOrder())
        pattern.labels.insert(t, patternName(t));
    pattern.onChanged = [this](const int& type) { setType(type); };
    m_pattern = new NeumorphicDropdown<int>(pattern, this);
    patternRow->addWidget(m_pattern, 1);
    column->addLayout(patternRow);
    column->addSpacing(int(u));

    // The helper borrows the constructor's locals by reference and is only used here. The slot
    // inside it outlives the constructor, so that one takes its own copy of `action`.
    auto knob = [&](const QString& label, int value, std::function<void(int)> action) {
        RotaryKnobConfig config;
        config.min = 0;
        config.max = 15;
        config.value = value;
        config.defaultValue = value;
        config.format = QStringLiteral("%.0f");
        config.integer = true;
        config.label = label;
        config.labelStyle = tokens.textLabel();
        config.diameter = 5.5 * u;
        auto* k = new RotaryKnob(config, this);
        connect(k, &RotaryKnob::changed, this, [action](double v) {
            // An empty callback is allowed. Values that are not finite are dropped because they
            // have no whole number to round to; 3.6 is reported as 4.
            if (action && std::isfinite(v))
                action(int(std::lround(v)));
        });
        return k;
    };
    m_width = knob(QStringLiteral("Width"), m_setup.zebraWidth, m_setup.onZebraWidth);
    m_repeat = knob(QStringLiteral("Repeat"), m_setup.zebraRepeat, m_setup.onZebraRepeat);
    auto* knobs = new QHBoxLayout;
    knobs->addWidget(m_width, 1, Qt::AlignHCenter);
    knobs->addWidget(m_repeat, 1, Qt::AlignHCenter);
    column->addLayout(knobs);
    column->addSpacing(int(u));

    auto* done = new AppButton(AppButton::Options{.onPressed = [this] { accept(); }, .label = QStringLiteral("Done")}, this);
    column->addWidget(done, 0, Qt::AlignRight);
    setDialogDefault(this, [this] { accept(); });

    // The side margins are 2u each, which adds 4u to the content's 300.
    setFixedWidth(kContentWidth + int(4 * u));
    // Needs both knobs in place. The opening type may have no stripes, as with the default 7, and
    // then they start disabled.
    refreshKnobs();
}

void PosterizeRegionDialog::setType(int type)
{
    m_type = type;
    // m_type is already set because refreshKnobs() reads it. The owner is told last, when the
    // dropdown and the knobs agree with the new type.
    NeumorphicDropdownConfig<int> config = m_pattern->config();
    config.value = type;
    m_pattern->setConfig(config);
    refreshKnobs();
    if (m_setup.onType)
        m_setup.onType(type);
}

void PosterizeRegionDialog::refreshKnobs()
{
    const bool usable = hasStripes(m_type);
    for (RotaryKnob* k : {m_width, m_repeat}) {
        k->setEnabled(usable);
        // A full-opacity effect would still render the knob through it.
        QGraphicsOpacityEffect* effect = nullptr;
        if (!usable) {
            // Each knob gets an effect of its own, since one effect can serve only one widget.
            effect = new QGraphicsOpacityEffect(k);
            effect->setOpacity(kDisabledOpacity);
        }
        // The knob takes ownership and deletes the effect it had before; null just removes the old
        // one, which brings back full opacity.
        k->setGraphicsEffect(effect);
    }
}

void PosterizeRegionDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
}

} // namespace velto
