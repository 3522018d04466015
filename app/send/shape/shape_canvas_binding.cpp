/*
 * Keeps a ShapeCanvasState in step with the device over OSC and sends the canvas's own changes and
 * questions back. attach() registers the addresses under the canvas's base path, takes over values
 * the registry already holds and adds listeners; a listener checks and limits the message, stores
 * it, and calls the rebuild callback when the stored state changed. The first afterFrame() asks
 * for what the cache may lack: the warp table, the texts and the sprite count, whose answer leads
 * to one question per sprite. After that a poll asks for the warp table again when a bound number
 * changed or the warp animates. follow() repeats the binding when the canvas's address changes.
 */
#include "app/send/shape/shape_canvas_binding.h"

#include "app/link/device_addresses.h"
#include "app/link/network_clock.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/send/shape/shape_selection.h"

#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto {
namespace {

// Limits each crop edge on its own: a left crop of 1.0 is stored as 0.95, so a single edge cannot
// take away the whole picture.
constexpr double kMaxCrop = 0.95;
// The text card's position knobs reach twice the raster each way; a text
// taller than that shows nothing more on the frame.
constexpr double kTextMaxX = 2 * kRasterWidth;
constexpr double kTextMaxY = 2 * kRasterHeight;
constexpr double kTextMaxSize = 2 * kRasterHeight;

// A finite number argument as a real.
std::optional<double> realNumber(const OscArg& arg)
{
    if (!arg.isNumber())
        return std::nullopt;
    const double v = arg.toReal();
    // Infinity and NaN stop here. std::clamp would pass NaN through, and since NaN never equals
    // itself, replace() would then report a change for every such message.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// A number argument truncated to a whole number, none outside [low, high].
std::optional<int> wholeIn(const OscArg& arg, int low, int high)
{
    std::optional<double> v = realNumber(arg);
    if (!v)
        return std::nullopt;
    // The range is checked after truncation, so with limits 0 and 9 a 9.9 gives 9 and a -0.5 gives
    // 0, while 10.0 is refused. Comparing as doubles keeps a huge value from overflowing the cast
    // to int.
    const double t = std::trunc(*v);
    if (t < low || t > high)
        return std::nullopt;
    return int(t);
}

// Sets `field` to `value`; whether that changed it.
template <class T>
bool replace(T& field, const T& value)
{
    // Handlers hand this result on as their answer to whether a repaint is needed, so an equal
    // value costs no rebuild.
    if (field == value)
        return false;
    field = value;
    return true;
}

// True for an empty list as well, so callers check the argument count first.
bool allNumbers(const OscArgs& args)
{
    for (const OscArg& a : args) {
        if (!a.isNumber())
            return false;
    }
    return true;
}

// Reads two bytes, low byte first, as a signed number: 00 10 gives 4096 and 00 F0 gives -4096. The
// caller must make sure that at + 1 lies inside the array.
qint16 le16(const QByteArray& bytes, qsizetype at)
{
    return qint16(quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8);
}

} // namespace

// Unlike wholeIn(), this pulls a value outside the range to its nearest limit: with limits 0 and
// 65536, 70000 gives 65536 and -3 gives 0. It gives none only for an argument that is no finite
// number.
std::optional<int> wholeNumber(const OscArg& arg, int low, int high)
{
    std::optional<double> v = realNumber(arg);
    if (!v)
        return std::nullopt;
    return int(std::clamp(std::trunc(*v), double(low), double(high)));
}

// Reads the side length from the first argument and the points from the blob in the fourth; the
// two between are not looked at. Each point takes four bytes, x then y, in units of 1/4096. A side
// of 3 needs 9 points and so at least 36 bytes; a shorter blob gives no table, and bytes beyond
// that are ignored.
std::optional<WarpTable> decodeWarpTable(const OscArgs& args)
{
    if (args.size() < 4 || !args[3].isBlob())
        return std::nullopt;
    // A size past what one datagram's blob could hold is refused before the
    // 64-bit size check, so n² cannot overflow either.
    const std::optional<int> n = wholeIn(args[0], 2, 1 << 16);
    if (!n)
        return std::nullopt;
    const QByteArray& blob = args[3].toBlob();
    const qint64 points = qint64(*n) * *n;
    if (qint64(blob.size()) < points * 4)
        return std::nullopt;
    WarpTable table;
    table.size = *n;
    table.points.reserve(points);
    for (qint64 k = 0; k < points; ++k)
        table.points.append(QPointF(le16(blob, 4 * k) / 4096.0, le16(blob, 4 * k + 2) / 4096.0));
    return table;
}

// Only stores its parts; nothing is bound until attach(). The state is held by reference and
// belongs to the canvas, which declares it before the binding, so it outlives this object.
ShapeCanvasBinding::ShapeCanvasBinding(QWidget* canvas, ShapeCanvasState& state, std::function<void()> rebuild)
    : QObject(nullptr),
      m_canvas(canvas),
      m_state(state),
      m_rebuild(std::move(rebuild)),
      m_out(new OscBinding(canvas, [](const OscArgs&) { return OscStatus::ok; },
                                [] {
                                    OscBindingOptions o;
                                    o.flow = OscFlow::send;
                                    o.bindEnabled = false;
                                    return o;
                                }())),
      m_spriteAsks([this](int i) { query(spriteAddresses::kInfo, {i}); })
{
    m_listeners.setOwner(canvas);
}

ShapeCanvasBinding::~ShapeCanvasBinding()
{
    unbind();
}

// Leaves everything ready for another attach(). The question list must be emptied too, or binding
// again would append the new addresses behind the old ones. The clock and m_firstFrameDone stay,
// so follow() can ask at once.
void ShapeCanvasBinding::unbind()
{
    if (m_lutTimer)
        m_lutTimer->stop();
    m_lutTimer.reset();
    m_spriteAsks.stop();
    m_listeners.clear();
    m_queryAddresses.clear();
    m_bound = false;
}

// Does nothing while unbound or while the address is still the one bound to.
void ShapeCanvasBinding::follow()
{
    if (!m_bound || OscPathSegment::addressFor(m_canvas) == m_basePath)
        return;
    unbind();
    // What the old addresses said is not this place's; the canvas's own
    // state (tool, frame) stays.
    ShapeCanvasState fresh;
    fresh.send = m_state.send;
    fresh.mode = m_state.mode;
    fresh.tool = m_state.tool;
    fresh.frameSize = m_state.frameSize;
    fresh.frameOrigin = m_state.frameOrigin;
    // The state is replaced before attach(), because attach() fills it with cached values that a
    // later reset would wipe out.
    m_state = std::move(fresh);
    // attach() overwrites this only when the path names a send, so the previous place's number
    // must not linger.
    m_overlaySend = 1;
    attach();
    // Before the first frame these questions are left to afterFrame(), which would otherwise ask
    // them a second time.
    if (m_firstFrameDone) {
        if (m_state.full())
            requestLut();
        queryOverlays();
    }
    // Taking over cached values in attach() triggers no rebuild, so the new place is drawn from
    // here.
    m_rebuild();
}

// Must come before attach() to drive the warp-table poll, as the timer is created there and is not
// moved to another clock later.
void ShapeCanvasBinding::setClock(std::shared_ptr<NetworkClock> clock)
{
    m_clock = std::move(clock);
}

void ShapeCanvasBinding::attach()
{
    // Looked up on every call, even when already bound, so a selection that has changed is picked
    // up.
    m_selection = SharedObjects::find<ShapeSelection>(m_canvas);
    if (m_bound)
        return;
    m_bound = true;

    m_basePath = OscPathSegment::addressFor(m_canvas);
    // Takes the digit after "send/" in the resolved path: "send/3/shape" gives 3. Sprite messages
    // share one address for all sends and are filtered by this number. Without a match the number
    // stays as it was.
    const QRegularExpressionMatch send =
        QRegularExpression(QStringLiteral("send/(\\d)")).match(OscPathSegment::resolvePath(m_canvas).join('/'));
    if (send.hasMatch())
        m_overlaySend = send.captured(1).toInt();

    bindShape(QStringLiteral("shape/scale/x"), &ShapeParams::scaleX, 0, 4);
    bindShape(QStringLiteral("shape/scale/y"), &ShapeParams::scaleY, 0, 4);
    bindShape(QStringLiteral("shape/pos/x"), &ShapeParams::posX, 0, 1);
    bindShape(QStringLiteral("shape/pos/y"), &ShapeParams::posY, 0, 1);
    bindShape(QStringLiteral("shape/crop/left"), &ShapeParams::cropLeft, 0, kMaxCrop);
    bindShape(QStringLiteral("shape/crop/right"), &ShapeParams::cropRight, 0, kMaxCrop);
    bindShape(QStringLiteral("shape/crop/top"), &ShapeParams::cropTop, 0, kMaxCrop);
    bindShape(QStringLiteral("shape/crop/bottom"), &ShapeParams::cropBottom, 0, kMaxCrop);

    // The warp values, the table and its poll exist only for a full canvas; the position, scale
    // and crop above and the overlays below are bound for either kind.
    if (m_state.full()) {
        bindShape(QStringLiteral("shape/rotation"), &ShapeParams::rotation, 0, 360);
        bindShape(QStringLiteral("shape/warp/key_h"), &ShapeParams::keyH, -600, 600);
        bindShape(QStringLiteral("shape/warp/key_v"), &ShapeParams::keyV, -400, 400);
        bindShape(QStringLiteral("shape/warp/shear_x"), &ShapeParams::shearX, -600, 600);
        bindShape(QStringLiteral("shape/warp/shear_y"), &ShapeParams::shearY, -400, 400);
        bindReal(QStringLiteral("shape/warp/barrel"), &ShapeCanvasState::barrel, -400, 400);
        bindShape(QStringLiteral("shape/warp/lens_x"), &ShapeParams::lensX, -960, 960);
        bindShape(QStringLiteral("shape/warp/lens_y"), &ShapeParams::lensY, -540, 540);
        bindWhole(QStringLiteral("shape/warp/mesh/size"), 0, kMaxMeshSize, &ShapeCanvasState::meshSize);
        bindMesh();
        // Takes the whole int range, since pollTick() only asks whether the value is zero.
        bindWhole(QStringLiteral("shape/warp/field"), std::numeric_limits<int>::min(),
                  std::numeric_limits<int>::max(), &ShapeCanvasState::field);
        bindReal(QStringLiteral("shape/warp/famp"), &ShapeCanvasState::fieldAmp, 0, 300);
        bindReal(QStringLiteral("shape/warp/wobble"), &ShapeCanvasState::wobble, 0, 200);
        bindReal(QStringLiteral("shape/warp/breathe"), &ShapeCanvasState::breathe, 0, 300);
        bindReal(QStringLiteral("shape/warp/roam"), &ShapeCanvasState::roam, 0, 500);
        bindLut();
        if (!m_clock)
            m_clock = SharedObjects::clockOf(m_canvas);
        m_lutTimer = m_clock->createTimer([this] { pollTick(); });
        m_lutTimer->start(std::chrono::milliseconds(kLutPollMs), true);
    }
    bindOverlays();

    auto& registry = OscRegistry::instance();
    registry.registerAddress(presetAddresses::kReset);
    addListener(presetAddresses::kReset, OscListener([this](const OscArgs&) { onPresetsReset(); }));
}

// Takes a key relative to the base path; send3() takes a complete address.
void ShapeCanvasBinding::send(const QString& key, const OscArgs& args)
{
    send3(m_basePath + QLatin1Char('/') + key, args);
}

void ShapeCanvasBinding::send3(const QString& address, const OscArgs& args)
{
    (void)m_out->sendOsc(args, address, OscEcho::always);
}

// Sends without an echo, unlike send3(), because what goes out is a question and not a new value
// for the address.
void ShapeCanvasBinding::query(const QString& address, const OscArgs& args)
{
    (void)m_out->sendOsc(args, address, OscEcho::never);
}

// Zero-length timers move the work out of the caller and into the event loop. With this object as
// their context, calls still pending are dropped when it is destroyed.
void ShapeCanvasBinding::afterFrame()
{
    if (!m_bound)
        return;
    if (!m_firstFrameDone) {
        // Set before the questions are queued, so another frame arriving in between does not queue
        // them twice.
        m_firstFrameDone = true;
        QTimer::singleShot(0, this, [this] {
            if (m_state.full())
                requestLut();
            queryOverlays();
        });
    }
    QTimer::singleShot(0, this, &ShapeCanvasBinding::syncOccupancy);
}

void ShapeCanvasBinding::syncOccupancy()
{
    if (!m_selection)
        return;
    // Regions count from 1 in the selection and from 0 in the text arrays.
    for (int r = 1; r <= kTextRegions; ++r)
        m_selection->setTextOccupied(r, m_state.hasText(r - 1));
    // Sprites never use region 1, so its flag stays as it is.
    for (int r = 2; r <= kTextRegions; ++r)
        m_selection->setSpriteOccupied(r, m_state.spriteBoxes.contains(r));
}

// Gathers changes into one question per tick: five values arriving between two ticks cost a single
// request. A field counts as animated only with an amplitude above zero, so field 3 with amplitude
// 0 causes no polling.
void ShapeCanvasBinding::pollTick()
{
    const bool animating = (m_state.field != 0 && m_state.fieldAmp > 0) || m_state.wobble > 0 ||
                           m_state.breathe > 0 || m_state.roam > 0;
    if (!m_state.lutDirty && !animating)
        return;
    // Cleared before asking, so a value that arrives afterwards marks the table again and gets its
    // own request on the next tick.
    m_state.lutDirty = false;
    requestLut();
}

void ShapeCanvasBinding::requestLut()
{
    query(m_basePath + QStringLiteral("/shape/warp/lut"));
}

void ShapeCanvasBinding::addListener(const QString& address, const OscListener& listener)
{
    m_listeners.add(OscRegistry::normalize(address), listener);
}

// The setter validates and stores, and returns whether the stored value changed. It runs once for
// the cached value and then for each message.
void ShapeCanvasBinding::bindNumber(const QString& key, std::function<bool(const OscArg&)> set)
{
    const QString address = m_basePath + QLatin1Char('/') + key;
    OscParam& param = OscRegistry::instance().registerAddress(address);
    // The first paint follows, so a cached value needs no repaint.
    if (!param.value().isEmpty() && param.value().first().isNumber())
        set(param.value().first());
    addListener(address, OscListener([this, set](const OscArgs& args) {
        // A value equal to the one drawn changes nothing, the warp table included.
        if (args.isEmpty() || !args.first().isNumber() || !set(args.first()))
            return;
        // Every number bound this way marks the table, scale and crop included, not just the warp
        // values.
        m_state.lutDirty = true;
        m_rebuild();
    }));
}

// Limits come before the comparison: with a range of 0 to 4, a scale of 5 is stored as 4, and a
// following 6 also becomes 4 and so changes nothing.
void ShapeCanvasBinding::bindShape(const QString& key, double ShapeParams::*field, double low, double high)
{
    bindNumber(key, [this, field, low, high](const OscArg& a) {
        const std::optional<double> v = realNumber(a);
        return v && replace(m_state.shape.*field, std::clamp(*v, low, high));
    });
}

void ShapeCanvasBinding::bindReal(const QString& key, double ShapeCanvasState::*field, double low, double high)
{
    bindNumber(key, [this, field, low, high](const OscArg& a) {
        const std::optional<double> v = realNumber(a);
        return v && replace(m_state.*field, std::clamp(*v, low, high));
    });
}

void ShapeCanvasBinding::bindWhole(const QString& key, int low, int high, int ShapeCanvasState::*field)
{
    bindNumber(key, [this, field, low, high](const OscArg& a) {
        const std::optional<int> v = wholeNumber(a, low, high);
        return v && replace(m_state.*field, *v);
    });
}

void ShapeCanvasBinding::bindMesh()
{
    const QString address = m_basePath + QStringLiteral("/shape/warp/mesh");
    OscRegistry::instance().registerAddress(address);
    // The link's argument kinds hold no nested lists, so only the size of a
    // mesh message can be taken here.
    addListener(address, OscListener([this](const OscArgs& args) {
        if (args.isEmpty())
            return;
        // Writes the same field as the mesh/size address, so when both report one change, only the
        // first to arrive rebuilds.
        if (std::optional<int> n = wholeNumber(args.first(), 0, kMaxMeshSize); n && replace(m_state.meshSize, *n))
            m_rebuild();
    }));
}

void ShapeCanvasBinding::bindLut()
{
    const QString address = m_basePath + QStringLiteral("/shape/warp/lut");
    OscRegistry::instance().registerAddress(address);
    // No cached table is taken over here; the first comes as the answer to requestLut(). A reply
    // that cannot be decoded leaves the last good table in place.
    addListener(address, OscListener([this](const OscArgs& args) {
        std::optional<WarpTable> table = decodeWarpTable(args);
        // The poll asks again and again while the warp animates; the same
        // table draws nothing new.
        if (!table || (m_state.lutSize == table->size && m_state.lutPoints == table->points))
            return;
        m_state.lutSize = table->size;
        m_state.lutPoints = std::move(table->points);
        m_rebuild();
    }));
}

// Like bindNumber(), but the handler gets the whole argument list and the warp table is not
// marked. With `asked` set, the address joins those that queryOverlays() asks for.
void ShapeCanvasBinding::listen(const QString& address, std::function<bool(const OscArgs&)> handler, bool asked)
{
    OscParam& param = OscRegistry::instance().registerAddress(address);
    if (!param.value().isEmpty()) {
        // While this is set, a listener of this kind that runs from inside the handler still
        // updates the state but does not rebuild.
        m_hydrating = true;
        handler(param.value());
        m_hydrating = false;
    }
    addListener(address, OscListener([this, handler](const OscArgs& args) {
        if (handler(args) && !m_hydrating)
            m_rebuild();
    }));
    if (asked)
        m_queryAddresses.append(OscRegistry::normalize(address));
}

void ShapeCanvasBinding::bindOverlays()
{
    for (int r = 1; r <= kTextRegions; ++r) {
        const int i = r - 1;
        const QString region = m_basePath + QStringLiteral("/text/region/%1").arg(r);
        listen(region + QStringLiteral("/string"), [this, i](const OscArgs& a) {
            return !a.isEmpty() && a.first().isString() && replace(m_state.textStrings[i], a.first().toString());
        }, true);
        listen(region + QStringLiteral("/pos/x"), [this, i](const OscArgs& a) {
            const std::optional<double> v = a.isEmpty() ? std::nullopt : realNumber(a.first());
            return v && replace(m_state.textPosX[i], std::clamp(*v, 0.0, kTextMaxX));
        }, true);
        listen(region + QStringLiteral("/pos/y"), [this, i](const OscArgs& a) {
            const std::optional<double> v = a.isEmpty() ? std::nullopt : realNumber(a.first());
            return v && replace(m_state.textPosY[i], std::clamp(*v, 0.0, kTextMaxY));
        }, true);
        listen(region + QStringLiteral("/size"), [this, i](const OscArgs& a) {
            const std::optional<double> v = a.isEmpty() ? std::nullopt : realNumber(a.first());
            // A size of zero or less is ignored and the last one kept, while one that is too large
            // is cut to the limit.
            return v && *v > 0 && replace(m_state.textSizes[i], std::min(*v, kTextMaxSize));
        }, true);
    }
    listen(spriteAddresses::kShow, [this](const OscArgs& a) { return onSpriteShow(a); }, false);
    listen(spriteAddresses::kMove, [this](const OscArgs& a) { return onSpriteMove(a); }, false);
    listen(spriteAddresses::kHide, [this](const OscArgs& a) { return onSpriteHide(a); }, false);
    listen(spriteAddresses::kInfo, [this](const OscArgs& a) { return onSpriteInfo(a); }, false);
    listen(spriteAddresses::kCount, [this](const OscArgs& a) {
        // A count draws nothing itself; the infos it asks for cause the repaints.
        onSpriteCount(a);
        return false;
    }, false);
    // Drops the boxes but keeps the sprite infos. Whether any box existed is noted before
    // clearing, so an empty canvas is not rebuilt.
    listen(configAddresses::kReset, [this](const OscArgs&) {
        const bool had = !m_state.spriteBoxes.isEmpty();
        m_state.spriteBoxes.clear();
        return had;
    }, false);
}

// The sprite count is asked for separately, because its listener is not in the list; its answer
// sets off the questions for the sprite infos.
void ShapeCanvasBinding::queryOverlays()
{
    for (const QString& address : m_queryAddresses)
        query(address);
    query(spriteAddresses::kCount);
}

// Asks for every bound address under shape, the warp table among them on a full canvas, then for
// the overlays. An address with several listeners is asked for once.
void ShapeCanvasBinding::onPresetsReset()
{
    const QString prefix = m_basePath + QStringLiteral("/shape");
    QStringList asked;
    for (const QString& address : m_listeners.addresses()) {
        if (address.startsWith(prefix) && !asked.contains(address)) {
            asked.append(address);
            query(address);
        }
    }
    // No question here asks which sprites are on show, so the boxes stay empty until new show
    // messages arrive.
    m_state.spriteBoxes.clear();
    queryOverlays();
    m_rebuild();
}

void ShapeCanvasBinding::onSpriteCount(const OscArgs& args)
{
    if (args.isEmpty())
        return;
    // The device's count is capped before anything is asked for.
    const std::optional<int> n = wholeNumber(args.first(), 0, kMaxSprites);
    if (!n)
        return;
    // Each count asks again from the first; infos go out a few at a time.
    m_spriteAsks.start(m_clock ? m_clock : SharedObjects::clockOf(m_canvas), *n, {});
}

bool ShapeCanvasBinding::onSpriteInfo(const OscArgs& args)
{
    if (args.size() < 4 || !args[1].isString())
        return false;
    // An index out of range is refused, not limited, as limiting would write the info over that of
    // another sprite.
    const std::optional<int> index = wholeIn(args[0], 0, kMaxSprites - 1);
    if (!index)
        return false;
    // Sizes are forgiving: 70000 becomes 65536, and an argument that is no number becomes 0.
    const auto dimension = [](const OscArg& a) { return wholeNumber(a, 0, 1 << 16).value_or(0); };
    const CanvasSpriteInfo info{dimension(args[3]), args[1].toString(), dimension(args[2])};
    const auto known = m_state.spriteInfo.constFind(*index);
    // Compared before the insert, which overwrites the old entry and may invalidate the iterator.
    const bool changed = known == m_state.spriteInfo.constEnd() || known->name != info.name
                         || known->width != info.width || known->height != info.height;
    m_state.spriteInfo.insert(*index, info);
    // Reported for an unchanged info too, since the question has been answered either way.
    m_spriteAsks.answered(*index);
    return changed;
}

bool ShapeCanvasBinding::onSpriteShow(const OscArgs& args)
{
    if (args.size() < 5 || !allNumbers(args))
        return false;
    const std::optional<int> send = wholeIn(args[0], 0, 9);
    const std::optional<int> region = wholeIn(args[1], 1, kTextRegions);
    const std::optional<int> entry = wholeIn(args[2], 0, kMaxSprites - 1);
    const std::optional<double> x = realNumber(args[3]);
    const std::optional<double> y = realNumber(args[4]);
    // An empty optional differs from any number, so this comparison also refuses a message whose
    // send was invalid.
    if (send != m_overlaySend || !region || !entry || !x || !y)
        return false;
    const SpriteBox box{*entry, std::clamp(*x, 0.0, kRasterWidth), std::clamp(*y, 0.0, kRasterHeight)};
    // A region holds one box, so showing another sprite there replaces the first. Repeating the
    // same sprite at the same limited position changes nothing.
    const SpriteBox* shown = m_state.spriteBoxes.find(*region);
    if (shown && shown->entry == box.entry && shown->x == box.x && shown->y == box.y)
        return false;
    m_state.spriteBoxes.put(*region, box);
    return true;
}

bool ShapeCanvasBinding::onSpriteMove(const OscArgs& args)
{
    if (args.size() < 4 || !allNumbers(args))
        return false;
    const std::optional<int> send = wholeIn(args[0], 0, 9);
    const std::optional<int> region = wholeIn(args[1], 1, kTextRegions);
    const std::optional<double> x = realNumber(args[2]);
    const std::optional<double> y = realNumber(args[3]);
    if (send != m_overlaySend || !region || !x || !y)
        return false;
    SpriteBox* box = m_state.spriteBoxes.find(*region);
    // A move only shifts a box already shown; it names no sprite, so it cannot create one.
    if (!box)
        return false;
    // Both coordinates must be stored before the results are joined. If x goes from 100 to 120 and
    // y stays, the second replace() gives false and `moved` still reports the change.
    const bool moved = replace(box->x, std::clamp(*x, 0.0, kRasterWidth));
    return replace(box->y, std::clamp(*y, 0.0, kRasterHeight)) || moved;
}

bool ShapeCanvasBinding::onSpriteHide(const OscArgs& args)
{
    if (args.size() < 2 || !allNumbers(args))
        return false;
    const std::optional<int> send = wholeIn(args[0], 0, 9);
    const std::optional<int> region = wholeIn(args[1], 1, kTextRegions);
    // Hiding an empty region reports no change, so a repeated hide does not rebuild.
    if (send != m_overlaySend || !region || !m_state.spriteBoxes.contains(*region))
        return false;
    m_state.spriteBoxes.remove(*region);
    return true;
}

} // namespace velto
