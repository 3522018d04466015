/*
 * Ties three colour wheels and four dropdowns to one matrix model and to the sync state. A wheel
 * or arc move changes the model first; then the wheels are redrawn from it and the whole matrix is
 * sent, so the model stays the one source for both. Sync messages and grid changes take another
 * path and end in applyLook(), which leaves the matrix alone. A wheel drag also keeps a floating
 * readout up to date until the drag ends.
 */
#include "app/system/format/video_format_selection_section.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/system/format/analog_format_body.h"
#include "app/system/format/analog_format_mode_dropdown.h"
#include "app/system/format/analog_matrix_wheels.h"
#include "app/system/format/kappa_readout.h"

namespace velto {
namespace {

const QStringList kResolutions{QStringLiteral("1920x1080"), QStringLiteral("1280x720"), QStringLiteral("720x576"),
                               QStringLiteral("720x480")};
const QList<double> kFramerates{60.0, 50.0, 30.0, 25.0, 24.0};
const QStringList kColorspaces{AnalogMatrixModel::kRgb, AnalogMatrixModel::kYuv, AnalogMatrixModel::kCustom};

} // namespace

// Each default is checked on its own, so an address that already holds a value keeps it while its
// empty neighbours are filled. With a framerate of 50 present, for example, 60 is not written but
// a missing resolution still is.
void seedAnalogFormatDefaults()
{
    const std::pair<const char*, OscArg> defaults[] = {
        {"/analog_format/resolution", OscArg(QStringLiteral("1920x1080"))},
        {"/analog_format/framerate", OscArg(60.0)},
        {"/analog_format/colorspace", OscArg(QStringLiteral("YUV"))},
        {"/analog_format/interlaced", OscArg(false)},
    };
    auto& registry = OscRegistry::instance();
    for (const auto& [address, value] : defaults) {
        const QString a = QString::fromLatin1(address);
        if (registry.registerAddress(a).value().isEmpty())
            registry.dispatchLocal(a, {value});
    }
}

VideoFormatSelectionSection::VideoFormatSelectionSection(QWidget* parent)
    : LabeledCard(QStringLiteral("Analog Send/Return Format"),
                  new OscPathSegment(QStringLiteral("analog_format")), {}, parent)
{
    setObjectName(QStringLiteral("VideoFormatSelectionSection"));
    // Above the segment: no address of its own; every send names one.
    m_binding = new OscBinding(this, {}, false);

    const GridTokens t = GridProvider::of(this);
    const double u = t.u();
    // This reads the start values of the sync flags; applyLook() asks again when they change.
    const bool enabled = formatControlsEnabled();
    m_resolution = new OscDropdown<QString>({.label = QStringLiteral("Resolution"),
                                             .items = kResolutions,
                                             .value = kResolutions.first(),
                                             .enabled = enabled,
                                             .width = AnalogFormatBody::kWideUnits * u,
                                             .fontSize = 1.3 * u});
    m_framerate = new OscDropdown<double>({.label = QStringLiteral("Framerate"),
                                           .items = kFramerates,
                                           .value = 60.0,
                                           .enabled = enabled,
                                           .width = AnalogFormatBody::kFramerateUnits * u,
                                           .fontSize = 1.3 * u});
    m_scan = new AnalogFormatModeDropdown(enabled, AnalogFormatBody::kScanUnits * u, 1.3 * u);
    // Unlike the three dropdowns above, this one takes nothing from the sync state, because the
    // colour matrix can be edited whatever the return follows.
    m_colorspace = new OscDropdown<QString>({.label = QStringLiteral("Colorspace"),
                                             .items = kColorspaces,
                                             .value = m_model.colorSpace(),
                                             .onChanged = [this](const QString& name) { chooseColorSpace(name); },
                                             .width = AnalogFormatBody::kWideUnits * u,
                                             .fontSize = 1.3 * u});
    m_wheels = new MatrixWheelGroup({
        .onWheel = [this](int k, QPointF p, double side, QPointF window) { wheelMoved(k, p, side, window); },
        .onArc = [this](int k, double value) { arcMoved(k, value); },
        .onEnd = [this] { dragEnded(); },
    });
    static_cast<OscPathSegment*>(content())
        ->setChild(new AnalogFormatBody(m_resolution, m_framerate, m_scan, m_colorspace, m_wheels));
    // The model already holds a matrix at this point, so the wheels show it before the first edit.
    // Nothing is sent here.
    refreshWheels();

    // The flags keep their start values until a message arrives.
    m_listeners.applyOnFrame(this);
    // The callback uses the dropdowns, so following starts only after they have all been made.
    m_sync.follow(m_listeners, [this] { applyLook(); });
}

// The readout is created over the window rather than inside this card, so it has to be taken down
// here or it could stay on screen after the card is gone.
VideoFormatSelectionSection::~VideoFormatSelectionSection()
{
    hideKappaReadout();
}

// In locked mode the genlock flag does not matter. In another mode the controls are enabled with
// genlock off and disabled with it on.
bool VideoFormatSelectionSection::formatControlsEnabled() const
{
    return m_sync.mode == ReturnSync::kLocked || !m_sync.genlock;
}

// Each config is read, changed and set back, so the chosen value, the items and the callbacks
// survive. Only the size and, for the format controls, the enabled state are replaced.
void VideoFormatSelectionSection::applyLook()
{
    const double u = GridProvider::of(this).u();
    const bool enabled = formatControlsEnabled();
    auto resolution = m_resolution->config();
    resolution.enabled = enabled;
    resolution.width = AnalogFormatBody::kWideUnits * u;
    resolution.fontSize = 1.3 * u;
    m_resolution->setConfig(resolution);
    auto framerate = m_framerate->config();
    framerate.enabled = enabled;
    framerate.width = AnalogFormatBody::kFramerateUnits * u;
    framerate.fontSize = 1.3 * u;
    m_framerate->setConfig(framerate);
    m_scan->setLook(enabled, AnalogFormatBody::kScanUnits * u, 1.3 * u);
    auto colorspace = m_colorspace->config();
    colorspace.width = AnalogFormatBody::kWideUnits * u;
    colorspace.fontSize = 1.3 * u;
    m_colorspace->setConfig(colorspace);
}

bool VideoFormatSelectionSection::event(QEvent* e)
{
    if (e->type() == GridProvider::changeEventType())
        applyLook();
    return LabeledCard::event(e);
}

// Only the matrix is sent, as the dropdown has already sent the name. The model must change first,
// because both following calls read from it.
void VideoFormatSelectionSection::chooseColorSpace(const QString& name)
{
    m_model.chooseColorSpace(name);
    refreshWheels();
    sendColorMatrix();
}

// The wheel index and the anchor are stored before the readout is shown, which takes both from the
// members. The readout comes after the edit so that κ belongs to the new matrix, not to the
// previous step.
void VideoFormatSelectionSection::wheelMoved(int k, QPointF position, double side, QPointF window)
{
    m_activeWheel = k;
    m_overlayAnchor = window;
    const bool becameCustom = m_model.moveOnWheel(k, position, side);
    afterEdit(becameCustom);
    showKappaReadout();
}

// An arc move leaves the active wheel unset and shows no readout.
void VideoFormatSelectionSection::arcMoved(int k, double value)
{
    afterEdit(m_model.moveOnArc(k, value));
}

// A drag that starts from YUV sends the matrix and then the custom name on its first step; the
// steps after it send the matrix alone.
void VideoFormatSelectionSection::afterEdit(bool becameCustom)
{
    refreshWheels();
    sendColorMatrix();
    // The first step of an edit names the new colour space after the matrix.
    if (becameCustom)
        (void)m_binding->sendOsc(OscArg(AnalogMatrixModel::kCustom), kColorspace);
}

void VideoFormatSelectionSection::dragEnded()
{
    hideKappaReadout();
    // -1 stands for no wheel, and showKappaReadout() returns early on it.
    m_activeWheel = -1;
}

// All the values travel in one message, row after row, although the wheels edit columns. A step is
// thus never sent as half a matrix.
void VideoFormatSelectionSection::sendColorMatrix()
{
    OscArgs args;
    for (double v : m_model.rowMajor())
        args.append(OscArg(v));
    (void)m_binding->sendOsc(args, kColorMatrix);
}

void VideoFormatSelectionSection::refreshWheels()
{
    m_wheels->setColumns(m_model.primaries(), m_model.sliderValues());
}

// The first step of a drag creates the readout and later steps move and refill the same one. The
// range check comes first because the wheel number is used as an index into the primaries.
void VideoFormatSelectionSection::showKappaReadout()
{
    if (m_activeWheel < 0 || m_activeWheel > 2)
        return;
    const double kappa = m_model.conditionNumber();
    const Rgb& column = m_model.primaries()[size_t(m_activeWheel)];
    if (m_readout)
        m_readout->setValues(kappa, column, m_overlayAnchor);
    else
        m_readout = new KappaReadout(window(), kappa, column, m_overlayAnchor);
}

// Hiding takes effect at once, while deletion waits for the event loop. Clearing the pointer makes
// the next drag create a new readout instead of reusing one that is about to be deleted. Calling
// this with no readout does nothing.
void VideoFormatSelectionSection::hideKappaReadout()
{
    if (m_readout) {
        m_readout->hide();
        m_readout->deleteLater();
        m_readout = nullptr;
    }
}

} // namespace velto
