#pragma once

#include "app/controls/common/palette.h"
#include "app/system/mixer/mixer_model.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace velto {

class Crossfader;
class FlashCounter;
class MixerCell;
class NetworkClock;
class Panel;

// The mixer's matrix: a row per send (a panel "Send <n>") of four cells, one
// per layer (sends 1 to 3 and the return), with the row's crossfader below.
// It keeps the groups and crossfades and hands every off-diagonal cell's
// control its weight and whether it is grouped after each change; the
// controls themselves come from the page, which knows the send layer.
class MixerMatrix : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kRowColour = palette::kRowShade;
    static constexpr QRgb kHeaderColour = 0xFFE1E1E3;

    struct Parts {
        // The control of a cell, made once; `weight` and `inGroup` are the
        // cell's first configuration.
        std::function<QWidget*(int send, int layer, double weight, bool inGroup)> makeControl;
        // A later configuration of an off-diagonal cell's control.
        std::function<void(QWidget* control, double weight, bool inGroup)> applyMix;
    };

    explicit MixerMatrix(Parts parts, QWidget* parent = nullptr);
    ~MixerMatrix() override;

    const MixerModel& model() const { return m_model; }

    // Rows count from 0 (send n is row n − 1), layers from 1 to 4.
    void setGroup(int row, int layer, ABGroup group);
    // A move of the row's crossfader, by hand or by a fade: refused (and the
    // row's buttons flash) unless the row has both an A and a B cell.
    void requestCrossfade(int row, double x);
    // True when the row refuses a crossfade; the refusal flashes the row.
    bool guardCrossfade(int row);

    MixerCell* cell(int send, int layer) const;
    Crossfader* crossfader(int send) const;
    FlashCounter* flash(int send) const;
    Panel* rowPanel(int send) const;

    // The frame clock of the automatic fades; tests pass a fake one.
    void setClock(const std::shared_ptr<NetworkClock>& clock);

protected:
    bool event(QEvent* event) override;

private:
    struct Row {
        FlashCounter* flash = nullptr;
        std::array<MixerCell*, MixerModel::kLayers> cells{};
        Crossfader* crossfader = nullptr;
        Panel* panel = nullptr;
    };

    void buildRow(int row);
    void rebuildRow(int row);
    void applyTokens();

    Parts m_parts;
    MixerModel m_model;
    std::array<Row, MixerModel::kRows> m_rows;
};

} // namespace velto
