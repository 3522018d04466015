/*
 * Builds a card with two columns side by side: value labels at a cell size of 4 and dropdowns at
 * 8. The whole widget tree is made by controls() while the base class is being constructed, so the
 * card itself holds no pointers and no state. Each column works out its own spacing again when the
 * grid changes.
 */
#include "app/system/format/return_output_format_card.h"

#include "app/controls/card/osc_value_label.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/osc_path_segment.h"

#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace velto {
namespace {

constexpr double kFontSize = 13;

// A column of widgets `gapUnits` apart, following the grid unit.
class TokenColumn : public QWidget {
public:
    // The layout has to be installed before applyTokens(), which casts layout() without a check.
    TokenColumn(const QList<QWidget*>& children, double gapUnits)
        : m_gapUnits(gapUnits)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* c : children)
            layout->addWidget(c);
        layout->addStretch(1);
        applyTokens();
    }

protected:
    // The constructor runs before the column has a parent, so the spacing is worked out again once
    // it is placed under one or polished, when another grid unit may apply.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange
            || event->type() == GridProvider::changeEventType())
            applyTokens();
        return QWidget::event(event);
    }

private:
    void applyTokens()
    {
        // The spacing is whole pixels: 2 units at u = 10.4 are 20.8, rounded to 21.
        static_cast<QVBoxLayout*>(layout())->setSpacing(int(std::lround(m_gapUnits * GridProvider::of(this).u())));
    }

    double m_gapUnits;
};

// The items must not be empty, since the first one becomes the starting value. It is copied out
// before the list is moved into the config.
template <class T>
OscDropdown<T>* dropdown(const QString& label, const QString& key, QList<T> items)
{
    OscDropdownConfig<T> config;
    config.label = label;
    config.value = items.first();
    config.items = std::move(items);
    config.addressKey = key;
    config.enabled = true;
    config.fontSize = kFontSize;
    // Each fills its cell.
    config.width = std::numeric_limits<double>::infinity();
    return new OscDropdown<T>(std::move(config));
}

QWidget* controls()
{
    auto* readouts = new TokenColumn(
        {
            new OscPathSegment(QStringLiteral("resolution"),
                               new OscValueLabel(QStringLiteral("Resolution"), QStringLiteral("?"))),
            new OscPathSegment(QStringLiteral("framerate"),
                               new OscValueLabel(QStringLiteral("Framerate"), QStringLiteral("0.0"))),
        },
        2);
    auto* choices = new TokenColumn(
        {
            dropdown<QString>(QStringLiteral("Colorspace"), QStringLiteral("colorspace"),
                              {QStringLiteral("YUV"), QStringLiteral("RGB")}),
            dropdown<QString>(QStringLiteral("Chroma Subsampling"), QStringLiteral("chroma_subsampling"),
                              {QStringLiteral("4:4:4"), QStringLiteral("4:2:2"), QStringLiteral("4:2:0")}),
            dropdown<int>(QStringLiteral("Bit Depth"), QStringLiteral("bit_depth"), {8, 10, 12}),
        },
        1);
    auto* row = new GridRow(true);
    row->addCell(readouts, 4);
    row->addCell(choices, 8);
    return new Panel(row, {.expand = true});
}

} // namespace

ReturnOutputFormatCard::ReturnOutputFormatCard(QWidget* parent)
    : LabeledCard(QStringLiteral("Return Output Format"), controls(), {.expand = true}, parent)
{
}

} // namespace velto
