/*
 * Runs the curves area: it turns pointer events on the plot into edits of the curves, the grade
 * handles or the posterizer, redraws, and sends the result out through one binding. A press is
 * routed once, to the posterizer column, the grade strip or the curves, and m_activeHandle keeps
 * later moves on the same path. Messages coming in change the same three state objects and redraw,
 * but send nothing back from here. ensureSetUp has to run before anything is heard, and a curve
 * drag has to finish in endInteraction, which closes the gesture opened by the press.
 */
#include "app/color/lut_editor.h"

#include "app/color/lut_painter.h"
#include "app/color/lut_plot.h"
#include "app/color/posterize_button.h"
#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/link/network_clock.h"
#include "app/link/osc_log_records.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velto {

namespace {

// Listening, unlistening and the send after a reset all walk this list, so a parameter left out of
// it would be neither heard nor sent on reset.
constexpr std::array<GradeParam, 4> kGradeParams{
    GradeParam::shadowLevel, GradeParam::shadowBlend, GradeParam::midLevel, GradeParam::midBlend};

constexpr int kPosterButtonInset = 26;

QColor channelAccent(LutChannel channel)
{
    return lutChannelColor(channel);
}

// NaN has to be stopped here: std::clamp returns it unchanged, so it would pass the range limits
// further on and stay in a grade level.
bool isFiniteNumber(const OscArg& a)
{
    return a.isNumber() && std::isfinite(a.toReal());
}

} // namespace

// Builds the widgets only. Listening and the first send wait for ensureSetUp, which is queued at
// the end, so the caller can still place the editor in its page or hand it a clock.
LUTEditor::LUTEditor(LUTEditorConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    m_listeners.setOwner(this);
    // A leading slash is ensured here and in setGradeBase, so the two spellings of one base
    // compare equal there.
    if (m_config.gradeBase && !m_config.gradeBase->startsWith(QLatin1Char('/')))
        m_config.gradeBase = OscRegistry::normalize(*m_config.gradeBase);
    // The editor takes no values on its own address.
    auto refuse = [](const OscArgs&) { return OscStatus::error; };
    m_binding = m_config.address.isEmpty()
        ? new OscBinding(this, refuse, OscBindingOptions{})
        : new OscBinding(this, refuse, OscBindingOptions::fixed(m_config.address, OscFlow::both));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Has to follow the creation of the column, because setUpHeader fetches that layout back
    // through layout().
    setUpHeader();
    column->addSpacing(5);
    m_plot = new LutPlot(LutPlot::Handlers{
                             [this](QPointF at) { onPointerDown(at); },
                             [this](QPointF at) { onPointerMove(at); },
                             [this](QPointF at) { onPointerUp(at); },
                             [this] { onPointerCancel(); },
                             [this](QPainter& canvas, QSizeF size) { paintPlot(canvas, size); },
                         },
        this);
    column->addWidget(m_plot, 1);
    m_posterButton = new PosterizeButton([this] { togglePosterize(); },
        [this](int n, int mode) { choosePreset(n, mode); });
    m_plot->setCorner(m_posterButton, kPosterButtonInset);
    refreshHeader();

    // The call is queued with the editor as its receiver, so Qt drops it if the editor is
    // destroyed first.
    QMetaObject::invokeMethod(this, &LUTEditor::ensureSetUp, Qt::QueuedConnection);
}

LUTEditor::~LUTEditor()
{
    cancelLongPressTracking();
}

// Both timers belong to the old clock and are dropped; the next press or flash makes new ones. The
// flash must be cleared by hand, since the timer that would have ended it is gone. With a null
// clock, the shared one is looked up when a timer is next needed.
void LUTEditor::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_binding->setClock(clock);
    m_clock = std::move(clock);
    m_longPressTimer.reset();
    m_flashTimer.reset();
    m_longPressStart.reset();
    if (m_lockFlash) {
        m_lockFlash = false;
        refreshHeader();
    }
}

QString LUTEditor::address() const
{
    return m_binding->oscAddress();
}

void LUTEditor::setUpHeader()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(int(kMargin), int(kMargin), int(kMargin), 0);
    row->setSpacing(0);
    m_reset = new AppButton({.onPressed = [this] { resetControlPoints(); }, .icon = drawnIcon(Icon::curvesReset), .compact = true}, this);
    row->addWidget(m_reset);
    row->addStretch(1);
    m_lock = new AppButton({.onPressed = [this] { toggleLinked(); }, .compact = true}, this);
    row->addWidget(m_lock);
    row->addSpacing(8);
    // Each button captures its channel by value, and m_channelButtons is indexed by the enum
    // value, so the order of kLutChannels only decides the order on screen.
    for (LutChannel c : kLutChannels) {
        auto* button = new AppButton({.onPressed = [this, c] { pressChannel(c); }, .label = lutChannelName(c),
                                         .accent = channelAccent(c), .compact = true},
            this);
        row->addSpacing(2);
        row->addWidget(button);
        row->addSpacing(2);
        m_channelButtons[std::size_t(c)] = button;
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// Brings the lock and the channel buttons in line with m_curves and m_lockFlash. It keeps no state
// of its own, so it must be called after each change of link, channel or flash.
void LUTEditor::refreshHeader()
{
    const bool linked = m_curves.linked();
    m_lock->setIcon(drawnIcon(linked ? Icon::curvesLinked : Icon::curvesUnlinked));
    m_lock->setSelected(linked);
    m_lock->setAccent(m_lockFlash ? std::optional<QColor>(kFlashAccent) : std::nullopt);
    for (LutChannel c : kLutChannels)
        m_channelButtons[std::size_t(c)]->setSelected(m_curves.channel() == c);
}

void LUTEditor::redraw()
{
    m_plot->update();
}

void LUTEditor::listen(const QString& address, OscListener listener)
{
    m_listeners.addRegistered(OscRegistry::normalize(address), std::move(listener));
}

void LUTEditor::listenToGrade()
{
    if (!m_config.gradeBase)
        return;
    for (GradeParam param : kGradeParams)
        listen(*m_config.gradeBase + QLatin1Char('/') + gradeKey(param),
            [this, param](const OscArgs& args) { onGradeMessage(param, args); });
}

void LUTEditor::unlistenGrade()
{
    if (!m_config.gradeBase)
        return;
    for (GradeParam param : kGradeParams)
        m_listeners.remove(*m_config.gradeBase + QLatin1Char('/') + gradeKey(param));
}

// The old listeners go before the base is replaced, because their addresses are built from it. A
// handle being dragged is let go, as it belongs to the old base. Before the set-up only the base
// is stored, and ensureSetUp listens to it later.
void LUTEditor::setGradeBase(std::optional<QString> gradeBase)
{
    if (gradeBase && !gradeBase->startsWith(QLatin1Char('/')))
        gradeBase = OscRegistry::normalize(*gradeBase);
    if (gradeBase == m_config.gradeBase)
        return;
    if (m_setUp)
        unlistenGrade();
    m_config.gradeBase = std::move(gradeBase);
    m_activeHandle.reset();
    if (m_setUp)
        listenToGrade();
    redraw();
}

// The flag makes a second call do nothing, so a direct call and the queued one from the
// constructor can both happen.
void LUTEditor::ensureSetUp()
{
    if (m_setUp)
        return;
    m_setUp = true;
    // The binding is bound before its address is read, since an editor without a fixed address
    // gets one only from its surroundings.
    m_binding->bind();
    const QString a = m_binding->oscAddress();
    if (!a.isEmpty())
        OscRegistry::instance().registerAddress(a);
    listenToGrade();
    // Without an address there is nothing to hang the channel names on, so no curves are received;
    // the grade and posterizer listeners work all the same. whenFree wraps the curve listeners so
    // that device curves are held off during a drag.
    if (!a.isEmpty())
        for (LutChannel c : kLutChannels)
            listen(a + QLatin1Char('/') + lutChannelName(c),
                m_binding->whenFree([this, c](const OscArgs& args) { onCurveMessage(c, args); }));
    listen(PosterizeState::address(QStringLiteral("enable")), [this](const OscArgs& args) {
        if (m_poster.receiveEnable(args)) {
            m_posterButton->setOn(m_poster.on);
            redraw();
        }
    });
    listen(PosterizeState::address(QStringLiteral("band")), [this](const OscArgs& args) {
        if (m_poster.receiveBand(args))
            redraw();
    });
    listen(PosterizeState::address(QStringLiteral("zebra")), [this](const OscArgs& args) {
        if (m_poster.receiveZebra(args))
            redraw();
    });
    // The first paint and the first send both come after the splines exist.
    m_curves.rebuildSplines();
    redraw();
    sendCurrentChannel();
}

// --- plot geometry and pointer ---------------------------------------------

double LUTEditor::plotW() const
{
    // The width depends on whether the posterizer is on, so it is asked for each time and must not
    // be kept across a toggle.
    return LUTPainter::plotWidth(m_plot->width(), m_poster.on);
}

// Maps widget pixels to curve units with y pointing up. With a margin of 20 and a plot 340 high,
// ph is 300: y = 20 gives 1, y = 170 gives 0.5 and y = 320 gives 0. Points in the margins fall
// outside 0 to 1; clamping is left to the receiver.
QPointF LUTEditor::normalize(QPointF at) const
{
    const double ph = m_plot->height() - 2 * kMargin;
    return {(at.x() - kMargin) / plotW(), 1 - (at.y() - kMargin) / ph};
}

// The order of the tests matters where areas meet: the posterizer column is asked first, then the
// bottom margin as the grade strip (y from 320 on in a plot 340 high), and the rest belongs to the
// curves. Only the last case opens a gesture and starts the long press.
void LUTEditor::onPointerDown(QPointF at)
{
    if (m_poster.on && inPosterColumn(at)) {
        onPosterColumnTap(at);
        return;
    }
    if (m_config.gradeBase && at.y() >= m_plot->height() - kMargin) {
        startNearestGradeDrag(at);
        return;
    }
    startLongPressTracking(at);
    beginInteractionAt(at);
}

// A grade drag keeps the pointer even when it leaves the bottom strip, because the active handle
// decides and not the position.
void LUTEditor::onPointerMove(QPointF at)
{
    if (m_activeHandle) {
        updateGradeDrag(at);
        return;
    }
    updateLongPressTracking(at);
    updateInteractionAt(at);
}

// A grade drag opened no gesture, so it only drops its handle. Any other release goes through
// endInteraction.
void LUTEditor::onPointerUp(QPointF)
{
    if (!m_activeHandle) {
        endInteraction();
        return;
    }
    m_activeHandle.reset();
    redraw();
}

// Does not ask which kind of drag was running: it drops the handle and closes the curve
// interaction as well.
void LUTEditor::onPointerCancel()
{
    m_activeHandle.reset();
    endInteraction();
}

// Fills a fresh painter from the current state on each paint, so a change shows as soon as the
// plot is updated.
void LUTEditor::paintPlot(QPainter& canvas, QSizeF size) const
{
    LUTPainter painter(m_curves);
    if (m_config.gradeBase) {
        painter.bands = {{m_grade.shadowLevel, m_grade.shadowBlend, LUTPainter::kBandColor},
            {m_grade.midLevel, m_grade.midBlend, LUTPainter::kBandColor}};
    }
    painter.activeHandle = m_activeHandle;
    painter.posterizeOn = m_poster.on;
    if (m_poster.on) {
        // Colours and types are both worked out from this one list, so they describe the same
        // regions.
        painter.thresholds = thresholds();
        painter.regionColors = m_poster.regionColors(painter.thresholds);
        painter.regionTypes = m_poster.regionTypes(painter.thresholds);
    }
    painter.highlightedRegion = m_poster.highlighted;
    painter.zebraWidth = m_poster.zebraWidth;
    painter.zebraRepeat = m_poster.zebraRepeat;
    painter.paint(canvas, size);
}

// --- curve interaction -------------------------------------------------------

void LUTEditor::beginInteractionAt(QPointF at)
{
    // Opened before the point is touched, so a device curve can't replace the slots between the
    // press and the first send. The press alone may place a point, which is why it already redraws
    // and sends.
    m_binding->beginGesture();
    m_curves.begin(normalize(at));
    redraw();
    sendCurrentChannel();
}

void LUTEditor::updateInteractionAt(QPointF at)
{
    // Leaving here when nothing moved saves a redraw and a message for each idle pointer event.
    if (!m_curves.update(normalize(at)))
        return;
    redraw();
    sendCurrentChannel();
}

// The posterizer's regions follow from the Y curve, so its state is pushed once the drag is over
// instead of on every move.
void LUTEditor::endInteraction()
{
    cancelLongPressTracking();
    m_curves.end();
    m_binding->endGesture();
    redraw();
    if (m_poster.on)
        pushPoster();
}

// Clears what is left of an earlier press first. The timer is made on first use and then reused,
// from the clock that was set or else the shared one.
void LUTEditor::startLongPressTracking(QPointF at)
{
    cancelLongPressTracking();
    m_longPressStart = at;
    m_longPressFired = false;
    if (!m_longPressTimer) {
        if (!m_clock)
            m_clock = SharedObjects::clockOf(this);
        m_longPressTimer = m_clock->createTimer([this] { onLongPress(); });
    }
    m_longPressTimer->start(std::chrono::milliseconds(kLongPressMs), false);
}

void LUTEditor::updateLongPressTracking(QPointF at)
{
    if (!m_longPressStart || m_longPressFired)
        return;
    // Straight-line distance from the press: 6 across and 8 down is exactly 10 and still counts as
    // holding, 6 and 9 is about 10.8 and cancels. Moving back does not start the wait again.
    const QPointF d = at - *m_longPressStart;
    if (std::hypot(d.x(), d.y()) > kLongPressSlop)
        cancelLongPressTracking();
}

void LUTEditor::cancelLongPressTracking()
{
    if (m_longPressTimer)
        m_longPressTimer->stop();
    m_longPressStart.reset();
}

// Deletes at the place where the press began, not at the pointer's present place, which may be up
// to the slop away. It does nothing once tracking was cancelled or the pointer is no longer held.
void LUTEditor::onLongPress()
{
    if (!m_longPressStart || !m_plot->trackedPointer())
        return;
    m_longPressFired = true;
    // The drag goes on: the slot stays selected, so moving on puts the
    // point back under the pointer.
    if (m_curves.deleteNear(normalize(*m_longPressStart))) {
        redraw();
        sendCurrentChannel();
    }
}

// --- grade handles -------------------------------------------------------------

void LUTEditor::startNearestGradeDrag(QPointF at)
{
    const double pw = plotW();
    // Positions are compared in pixels. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires, when the plot is narrower than its margins.
    m_activeHandle = GradeLevels::nearest(m_grade, std::clamp(at.x() - kMargin, 0.0, std::max(0.0, pw)), pw);
    // The chosen handle jumps to the pointer at once, so even a press without a move sends values.
    updateGradeDrag(at);
}

void LUTEditor::updateGradeDrag(QPointF at)
{
    if (!m_activeHandle)
        return;
    const double pw = plotW();
    // With pw = 400 and a margin of 20, a pointer at 220 gives 0.5. A width of zero or less gives
    // 0 instead of a division by zero.
    const double x = pw > 0 ? std::clamp((at.x() - kMargin) / pw, 0.0, 1.0) : 0.0;
    // Dragging a centre gives two values to send, dragging a blend edge gives one.
    for (const auto& [param, value] : m_grade.drag(*m_activeHandle, x))
        sendGradeValue(param, value);
    redraw();
}

void LUTEditor::sendGradeValue(GradeParam param, double value)
{
    if (!m_config.gradeBase)
        return;
    (void)m_binding->sendOsc(value, *m_config.gradeBase + QLatin1Char('/') + gradeKey(param), OscEcho::always);
}

// Uses the first argument only; an empty message or one that does not start with a finite number
// changes nothing.
void LUTEditor::onGradeMessage(GradeParam param, const OscArgs& args)
{
    if (args.isEmpty() || !isFiniteNumber(args.first()))
        return;
    m_grade.receive(param, args.first().toReal());
    redraw();
}

// --- channels ----------------------------------------------------------------------

void LUTEditor::pressChannel(LutChannel channel)
{
    // A refused press changes no channel and sends nothing; it lights the lock for kLockFlashMs to
    // show what blocks it.
    if (!m_curves.pressChannel(channel)) {
        m_lockFlash = true;
        if (!m_flashTimer) {
            if (!m_clock)
                m_clock = SharedObjects::clockOf(this);
            m_flashTimer = m_clock->createTimer([this] {
                m_lockFlash = false;
                refreshHeader();
                emit lockFlashChanged(false);
            });
        }
        m_flashTimer->start(std::chrono::milliseconds(kLockFlashMs), false);
        refreshHeader();
        emit lockFlashChanged(true);
        return;
    }
    refreshHeader();
    redraw();
    sendCurrentChannel();
}

// Linking also moves the editor to Y, so the channel buttons are refreshed along with the lock.
void LUTEditor::toggleLinked()
{
    m_curves.toggleLinked();
    refreshHeader();
    redraw();
    sendCurrentChannel();
}

void LUTEditor::resetControlPoints()
{
    m_curves.reset();
    // The handles return to their defaults even without a grade base, but are sent only when there
    // is one.
    m_grade = GradeLevels{};
    if (m_config.gradeBase)
        for (GradeParam param : kGradeParams)
            sendGradeValue(param, m_grade.value(param));
    redraw();
    sendCurrentChannel();
}

void LUTEditor::sendCurrentChannel()
{
    const LutChannel channel = m_curves.channel();
    // Y has no message of its own. While linked, an edit of Y goes out as R, G and B in one
    // bundle; while unlinked, nothing is sent for it.
    if (channel == LutChannel::Y && !m_curves.linked())
        return;
    if (channel == LutChannel::Y) {
        QList<OscBinding::BundleItem> items;
        for (LutChannel c : {LutChannel::R, LutChannel::G, LutChannel::B})
            items.append({lutChannelName(c), m_curves.flatList(c)});
        (void)m_binding->sendOscBundle(items);
        return;
    }
    (void)m_binding->sendOsc(m_curves.flatList(channel), lutChannelName(channel));
}

void LUTEditor::onCurveMessage(LutChannel channel, const OscArgs& args)
{
    const LutCurves::Received result = m_curves.receive(channel, args);
    // A curve ignored during a drag leaves no trace in the log, while a rejected one is logged as
    // an error without a redraw.
    if (result == LutCurves::Received::ignored)
        return;
    if (result == LutCurves::Received::applied)
        redraw();
    const QString address = m_binding->oscAddress() + QLatin1Char('/') + lutChannelName(channel);
    if (!OscRegistry::instance().isLogSuppressed(address))
        logOscMessageAfterFrame(address, args, {}, Direction::received,
            result == LutCurves::Received::applied ? OscStatus::ok : OscStatus::error);
}

// --- posterize ---------------------------------------------------------------------

QList<double> LUTEditor::thresholds() const
{
    // Read from the Y slots on every call, whichever channel is being edited, so the regions can't
    // lag behind the curve.
    return PosterizeState::thresholds(m_curves.slotsOf(LutChannel::Y));
}

void LUTEditor::togglePosterize()
{
    m_poster.on = !m_poster.on;
    m_posterButton->setOn(m_poster.on);
    redraw();
    pushPoster();
}

void LUTEditor::choosePreset(int n, int mode)
{
    if (!m_poster.on) {
        m_poster.on = true;
        m_posterButton->setOn(true);
    }
    m_poster.applyPreset(m_curves, n, mode);
    // The preset has rewritten the curve points, so the splines must be rebuilt before they are
    // drawn.
    m_curves.rebuildSplines();
    redraw();
    sendCurrentChannel();
    pushPoster();
}

// The top and bottom margins are left out, which keeps the grade strip usable under the column.
// There is no limit on the right, so the right margin counts as part of the column.
bool LUTEditor::inPosterColumn(QPointF at) const
{
    const double w = m_plot->width();
    const double h = m_plot->height();
    return at.y() >= kMargin && at.y() <= h - kMargin
        && at.x() > (w - 2 * kMargin) * LUTPainter::kPosterizePlotShare + kMargin;
}

void LUTEditor::onPosterColumnTap(QPointF at)
{
    const double ph = m_plot->height() - 2 * kMargin;
    // In a plot 340 high, a tap at y = 95 gives 1 - 75 / 300 = 0.75.
    const double v = std::clamp(1 - (at.y() - kMargin) / ph, 0.0, 1.0);
    const int region = PosterizeState::regionAt(v, thresholds());
    m_poster.highlighted = region;
    redraw();
    openRegionDialog(region);
}

// `region` is used directly as an index into the posterizer's types and colours, so it must be one
// that regionAt gave. Each callback stores the new value, redraws and sends at once, without
// waiting for the dialog to close.
void LUTEditor::openRegionDialog(int region)
{
    if (m_dialog)
        m_dialog->close();
    const int count = int(thresholds().size());
    RegionDialogSetup setup;
    setup.region = region;
    setup.color = m_poster.regionColor(region, count);
    setup.type = m_poster.types[std::size_t(region)];
    setup.zebraWidth = m_poster.zebraWidth;
    setup.zebraRepeat = m_poster.zebraRepeat;
    setup.colorPicker = m_config.colorPicker;
    setup.onColor = [this, region](int rgb) {
        m_poster.colors[std::size_t(region)] = rgb;
        redraw();
        pushBand(region);
    };
    setup.onType = [this, region](int type) {
        m_poster.types[std::size_t(region)] = type;
        redraw();
        pushBand(region);
    };
    // Width and repeat are shared by all regions, so these two callbacks carry no region.
    setup.onZebraWidth = [this](int width) {
        m_poster.zebraWidth = width;
        redraw();
        pushZebra();
    };
    setup.onZebraRepeat = [this](int repeat) {
        m_poster.zebraRepeat = repeat;
        redraw();
        pushZebra();
    };
    auto* dialog = new PosterizeRegionDialog(std::move(setup), this);
    connect(dialog, &QDialog::finished, this, [this] {
        m_poster.highlighted.reset();
        // The popup may have taken the release of the press that opened it.
        if (m_plot->trackedPointer()) {
            m_plot->forgetPointer();
            onPointerUp({});
        }
        redraw();
    });
    // Size first, since the position is worked out from it: a dialog of 300 by 200 around a window
    // centre of (960, 540) goes to (810, 440).
    dialog->adjustSize();
    const QPoint centre = window()->mapToGlobal(window()->rect().center());
    dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    m_dialog = dialog;
    openDialog(dialog, this);
}

void LUTEditor::pushPoster()
{
    for (const PosterizeMessage& m : m_poster.pushAll(thresholds()))
        sendPoster(m);
}

void LUTEditor::pushBand(int region)
{
    // band may give no message for a region, and then nothing is sent.
    if (const auto m = m_poster.band(region, thresholds()))
        sendPoster(*m);
}

void LUTEditor::pushZebra()
{
    sendPoster(m_poster.zebra());
}

// Callers change m_poster before they come here, so the message repeats what the editor already
// shows.
void LUTEditor::sendPoster(const PosterizeMessage& message)
{
    (void)m_binding->sendOsc(message.args, message.address, OscEcho::never);
}

} // namespace velto
