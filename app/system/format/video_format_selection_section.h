#pragma once

#include "app/controls/card/labeled_card.h"
#include "app/controls/inputs/osc_dropdown.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"
#include "app/system/format/analog_matrix_model.h"
#include "app/system/format/kappa_readout.h"
#include "app/system/sync/return_sync.h"

#include <QPointer>

namespace velto {

class AnalogFormatModeDropdown;
class MatrixWheelGroup;
class OscBinding;

// Puts the analog-format defaults into the registry, where an address holds
// no value yet, without sending or logging anything.
void seedAnalogFormatDefaults();

// The "Analog Send/Return Format" card: resolution, frame rate, scan mode
// and colour space of the analog sends and the return, and the analog
// path's colour matrix on three wheels. Every choice goes to the device at
// once. The matrix is the card's own: it starts as YUV and is never read
// back from the device. While the return is genlocked to another source
// (sync mode other than "locked" with the DAC genlock on), resolution, frame
// rate and scan mode are the source's and their dropdowns are disabled.
class VideoFormatSelectionSection : public LabeledCard {
    Q_OBJECT
public:
    inline static const QString kColorMatrix = QStringLiteral("/analog_format/color_matrix");
    inline static const QString kColorspace = QStringLiteral("/analog_format/colorspace");
    inline static const QString& kSyncMode = ReturnSync::kSyncMode;
    inline static const QString& kDacGenlock = ReturnSync::kDacGenlock;

    explicit VideoFormatSelectionSection(QWidget* parent = nullptr);
    ~VideoFormatSelectionSection() override;

    const AnalogMatrixModel& model() const { return m_model; }
    const QString& syncMode() const { return m_sync.mode; }
    bool dacGenlock() const { return m_sync.genlock; }
    bool formatControlsEnabled() const;
    int activeWheel() const { return m_activeWheel; }
    // The floating κ readout while a wheel is dragged, else null.
    KappaReadout* kappaReadout() const { return m_readout; }

    OscDropdown<QString>* resolution() const { return m_resolution; }
    OscDropdown<double>* framerate() const { return m_framerate; }
    AnalogFormatModeDropdown* scanFormat() const { return m_scan; }
    OscDropdown<QString>* colorspace() const { return m_colorspace; }
    MatrixWheelGroup* wheels() const { return m_wheels; }

    // What the Colorspace dropdown calls after it sent the choice.
    void chooseColorSpace(const QString& name);

protected:
    bool event(QEvent* event) override;

private:
    void wheelMoved(int k, QPointF position, double side, QPointF window);
    void arcMoved(int k, double value);
    void dragEnded();
    void afterEdit(bool becameCustom);
    void sendColorMatrix();
    void showKappaReadout();
    void hideKappaReadout();
    void applyLook();
    void refreshWheels();

    AnalogMatrixModel m_model;
    ReturnSync m_sync;
    int m_activeWheel = -1;
    QPointF m_overlayAnchor;
    QPointer<KappaReadout> m_readout;

    OscBinding* m_binding = nullptr;
    OscDropdown<QString>* m_resolution = nullptr;
    OscDropdown<double>* m_framerate = nullptr;
    AnalogFormatModeDropdown* m_scan = nullptr;
    OscDropdown<QString>* m_colorspace = nullptr;
    MatrixWheelGroup* m_wheels = nullptr;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

} // namespace velto
