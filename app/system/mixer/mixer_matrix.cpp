/*
 * Builds three send rows of four cells and a crossfader, and keeps them in step with one
 * MixerModel. Toggle taps arrive at setGroup and crossfader moves at requestCrossfade; both write
 * to the model first, then rebuildRow pushes the row's groups, weights and crossfade back to the
 * widgets. A crossfade passes guardCrossfade before it may reach the model. The rows hold plain
 * pointers, and the widgets belong to their Qt parents.
 */
#include "app/system/mixer/mixer_matrix.h"

#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/panel.h"
#include "app/system/mixer/ab_toggle.h"
#include "app/system/mixer/crossfader.h"
#include "app/system/mixer/mixer_cell.h"
#include "app/controls/common/paint_helpers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

// "Send 1", "Send 2", "Send 3" and "Return" over four equal columns.
class MatrixHeader : public QWidget {
public:
    MatrixHeader() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

    TextStyle style() const
    {
        TextStyle s = GridProvider::of(this).textLabel();
        s.weight = 700;
        s.color = QColor::fromRgba(MixerMatrix::kHeaderColour);
        return s;
    }
    // The height is rounded up to whole pixels so that the tallest glyphs fit; with the fixed
    // vertical policy the header keeps it.
    QSize sizeHint() const override { return {400, int(std::ceil(QFontMetricsF(style().font()).height()))}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TextStyle s = style();
        p.setFont(s.font());
        p.setPen(s.color);
        const QStringList titles{QStringLiteral("Send 1"), QStringLiteral("Send 2"), QStringLiteral("Send 3"),
                                 QStringLiteral("Return")};
        const qreal w = width() / 4.0;
        for (int i = 0; i < 4; ++i)
            p.drawText(QRectF(i * w, 0, w, height()), Qt::AlignCenter, titles[i]);
    }
};

// Four cells of equal width u/2 apart, all as tall as the tallest, then the
// crossfader u below, centred at 75 % of the width.
class RowContent : public PlacingWidget {
public:
    RowContent(const std::array<MixerCell*, MixerModel::kLayers>& cells, Crossfader* fader)
        : m_cells(cells)
        , m_fader(fader)
    {
        for (MixerCell* c : cells)
            c->setParent(this);
        fader->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int cellHeight() const
    {
        int h = 0;
        for (MixerCell* c : m_cells)
            h = std::max(h, c->sizeHint().height());
        return h;
    }
    int faderHeight() const { return m_fader->sizeHint().height(); }
    qreal unit() const { return GridProvider::of(this).u(); }

    bool hasHeightForWidth() const override { return true; }
    // The width plays no part: the cells' height, a gap and the fader's height are the same at any
    // width. The sum must match the positions used in place().
    int heightForWidth(int) const override { return cellHeight() + px(unit()) + faderHeight(); }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

    void place() override
    {
        const qreal u = unit();
        const qreal gap = 0.5 * u;
        // Three gaps separate four cells. At width 400 and u = 8 the gap is 4 and w is 97, so the
        // cells start at 0, 101, 202 and 303 and the last ends at 400. The lower bound of 0 keeps
        // a row narrower than its gaps from getting negative widths.
        const qreal w = std::max(0.0, (width() - 3 * gap) / 4);
        const int h = cellHeight();
        for (int i = 0; i < int(m_cells.size()); ++i)
            m_cells[size_t(i)]->setGeometry(QRectF(i * (w + gap), 0, w, h).toRect());
        // At width 400 the fader is 300 wide and starts at 50.
        const qreal fw = 0.75 * width();
        m_fader->setGeometry(
            QRectF((width() - fw) / 2, h + px(u), fw, faderHeight()).toRect());
    }

protected:
private:
    std::array<MixerCell*, MixerModel::kLayers> m_cells;
    Crossfader* m_fader;
};

} // namespace

MixerMatrix::MixerMatrix(Parts parts, QWidget* parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header has to go in first, since applyTokens picks each gap by the widget's position in
    // the column.
    column->addWidget(new MatrixHeader);
    for (int row = 0; row < MixerModel::kRows; ++row) {
        buildRow(row);
        column->addWidget(m_rows[size_t(row)].panel);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyTokens();
}

MixerMatrix::~MixerMatrix() = default;

void MixerMatrix::buildRow(int row)
{
    Row& r = m_rows[size_t(row)];
    const int send = row + 1;
    // The model counts rows from 0 while cells and titles count sends from 1. The handlers below
    // capture the row, so they can call the model's side directly.
    r.flash = new FlashCounter(this);
    for (int layer = 1; layer <= MixerModel::kLayers; ++layer) {
        // The new model has no groups yet, so each control starts with weight 1 and not grouped.
        // The diagonal cell's control is made here as well, though rebuildRow never configures it
        // later. Without a factory, an empty widget fills the cell.
        QWidget* control = m_parts.makeControl ? m_parts.makeControl(send, layer, m_model.weightFor(row, layer),
                                                                     m_model.group(row, layer) != ABGroup::none)
                                               : new QWidget;
        auto* cell = new MixerCell(send, layer, control, r.flash);
        connect(cell, &MixerCell::groupTapped, this, [this, row, layer](ABGroup g) { setGroup(row, layer, g); });
        r.cells[size_t(layer - 1)] = cell;
    }
    // The guard is asked about a fade as a whole, but each value that comes through onChanged is
    // checked again. A row that loses its A or B cell during a fade therefore has the next value
    // refused.
    r.crossfader = new Crossfader({.value = m_model.crossfade(row),
                                   .onChanged = [this, row](double x) { requestCrossfade(row, x); },
                                   .guard = [this, row](double) { return guardCrossfade(row); }});
    r.panel = new Panel(new RowContent(r.cells, r.crossfader),
                        {.title = QStringLiteral("Send %1").arg(send), .color = QColor::fromRgba(kRowColour)});
}

void MixerMatrix::rebuildRow(int row)
{
    Row& r = m_rows[size_t(row)];
    // The whole row is refreshed, not just the tapped cell, because a group given to one layer may
    // have been taken from another, whose toggle and weight then change too.
    for (int layer = 1; layer <= MixerModel::kLayers; ++layer) {
        MixerCell* cell = r.cells[size_t(layer - 1)];
        const ABGroup group = m_model.group(row, layer);
        cell->setGroup(group);
        // The diagonal cell shows its group on the toggle, but its control gets no mix.
        if (!cell->isDiagonal() && m_parts.applyMix)
            m_parts.applyMix(cell->control(), m_model.weightFor(row, layer), group != ABGroup::none);
    }
    r.crossfader->setValue(m_model.crossfade(row));
}

void MixerMatrix::setGroup(int row, int layer, ABGroup group)
{
    if (row < 0 || row >= MixerModel::kRows)
        return;
    // A layer outside 1 to 4 leaves the model as it was, and the refresh then repeats the current
    // state.
    m_model.setGroup(row, layer, group);
    rebuildRow(row);
}

bool MixerMatrix::guardCrossfade(int row)
{
    if (row < 0 || row >= MixerModel::kRows)
        return true;
    if (m_model.hasBothAB(row))
        return false;
    // The row's toggles were all built with this one counter, so a single increment reaches each
    // of them.
    m_rows[size_t(row)].flash->increment();
    return true;
}

void MixerMatrix::requestCrossfade(int row, double x)
{
    if (guardCrossfade(row)) {
        // The thumb goes back to the crossfade in force once released.
        m_rows[size_t(row)].crossfader->setValue(m_model.crossfade(row));
        return;
    }
    // The model may store something other than x: 1.2 becomes 1, and a value that is not a number
    // leaves the old crossfade. The refresh hands the stored value to the crossfader. At 0.25 the
    // A cell weighs 0.75, the B cell 0.25 and ungrouped cells 1.
    m_model.setCrossfade(row, x);
    rebuildRow(row);
}

// Takes the send's number from 1, unlike setGroup and requestCrossfade, which take a row from 0:
// cell(2, 4) reads m_rows[1].cells[3]. The lookups after it count sends the same way and also give
// null outside 1 to 3.
MixerCell* MixerMatrix::cell(int send, int layer) const
{
    if (send < 1 || send > MixerModel::kRows || layer < 1 || layer > MixerModel::kLayers)
        return nullptr;
    return m_rows[size_t(send - 1)].cells[size_t(layer - 1)];
}

Crossfader* MixerMatrix::crossfader(int send) const
{
    return send >= 1 && send <= MixerModel::kRows ? m_rows[size_t(send - 1)].crossfader : nullptr;
}

FlashCounter* MixerMatrix::flash(int send) const
{
    return send >= 1 && send <= MixerModel::kRows ? m_rows[size_t(send - 1)].flash : nullptr;
}

Panel* MixerMatrix::rowPanel(int send) const
{
    return send >= 1 && send <= MixerModel::kRows ? m_rows[size_t(send - 1)].panel : nullptr;
}

void MixerMatrix::setClock(const std::shared_ptr<NetworkClock>& clock)
{
    for (Row& r : m_rows)
        r.crossfader->setClock(clock);
}

void MixerMatrix::applyTokens()
{
    const qreal u = GridProvider::of(this).u();
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The header, u, then the rows 2u apart: the gaps follow u, so they are
    // laid again whenever it changes.
    QList<QWidget*> widgets;
    // Items taken from a layout belong to the caller. Deleting one frees the item but not its
    // widget, so the widgets are gathered in order while old spacers vanish; otherwise each run
    // would add more gaps.
    while (column->count() > 0) {
        QLayoutItem* item = column->takeAt(0);
        if (item->widget())
            widgets << item->widget();
        delete item;
    }
    for (int i = 0; i < widgets.size(); ++i) {
        if (i == 1)
            column->addSpacing(px(u));
        else if (i > 1)
            column->addSpacing(px(2 * u));
        column->addWidget(widgets[i]);
    }
}

bool MixerMatrix::event(QEvent* event)
{
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        applyTokens();
    return QWidget::event(event);
}

} // namespace velto
