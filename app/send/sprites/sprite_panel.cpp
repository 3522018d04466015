/*
 * Drives the sprite tab: it fetches the list of stored sprites from the device, and shows, moves,
 * scales and hides the chosen one. The list starts with a count request; the answer sets off paced
 * requests for each name, and a timer repeats whatever stays unanswered. Choices live in
 * SpriteMemory under the current send and region, not in the widgets. An action therefore writes
 * the memory first, then calls rebuild to bring the widgets in line, and sends a message only
 * while the sprite is live. The constructor only lays out widgets; bind finds the send and starts
 * the traffic.
 */
#include "app/send/sprites/sprite_panel.h"
#include "app/send/sprites/sprite_scale_row.h"

#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/knob/rotary_knob.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/layout/grid_row.h"
#include "app/controls/surfaces/panel.h"
#include "app/link/debug_log.h"
#include "app/link/device_addresses.h"
#include "app/link/network.h"
#include "app/link/network_clock.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/link/top_level_guard.h"
#include "app/send/region_chip.h"
#include "app/send/shape/shape_selection.h"
#include "app/send/sprites/sprite_memory.h"
#include "app/send/sprites/palette_strip.h"
#include "app/send/sprites/palette_entry_dialog.h"
#include "app/storage/upload_flows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto {
namespace {

// These bounds also turn a region into its index in m_regionChips, so the chips must be made in
// this order without gaps.
constexpr int kFirstSpriteRegion = 2;
constexpr int kLastSpriteRegion = 4;
constexpr int kDropdownHeight = 40;
constexpr double kDropdownFont = 13;

QString placeholder(int index)
{
    return QStringLiteral("(sprite %1)").arg(index);
}

// A device number as a whole number, reals truncated toward zero; nothing
// for what is not a finite number.
std::optional<int> truncatedOf(const OscArg& arg)
{
    // The value is clamped before it is narrowed, so a huge number ends at the int limit instead
    // of wrapping.
    if (arg.isInt())
        return int(std::clamp<qint64>(arg.toInt(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (!arg.isReal() || !std::isfinite(arg.toReal()))
        return std::nullopt;
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined. 3.9 gives 3 and -2.7 gives -2.
    return int(std::trunc(std::clamp(arg.toReal(), double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max()))));
}

QLabel* labelText(const QString& text, const GridTokens& tokens)
{
    auto* label = new QLabel(text);
    const TextStyle s = tokens.textLabel();
    label->setFont(s.font());
    label->setStyleSheet(QStringLiteral("color: %1").arg(s.color.name()));
    return label;
}

// The panel may be destroyed while the upload is awaited, so the coroutine holds a QPointer by
// value and tests it before each use after the wait.
QCoro::Task<> runUpload(QPointer<SpritePanel> panel)
{
    bool written = false;
    try {
        QWidget* context = panel.data();
        written = co_await uploadSpriteFlow(context);
    } catch (const std::exception& e) {
        // A picture that cannot be read is the user's to know about, not
        // the top-level guard's.
        if (panel)
            showAppAlert(panel, QStringLiteral("Sprite upload failed: %1").arg(QString::fromUtf8(e.what())),
                         AppAlertTone::error);
        co_return;
    }
    // The list is asked for again only when something was written; otherwise the one on screen
    // stays.
    if (written && panel)
        panel->refresh();
}

// The send the panel sits on, from its place in the tree; 1 when none.
int sendOf(const QWidget* panel)
{
    // The path segments are joined with slashes before matching, so "send" followed by "3" reads
    // as "send/3" and gives 3.
    static const QRegularExpression sendDigit(QStringLiteral("send/(\\d)"));
    const QRegularExpressionMatch match = sendDigit.match(OscPathSegment::resolvePath(panel).join(QLatin1Char('/')));
    return match.hasMatch() ? match.captured(1).toInt() : 1;
}

} // namespace

// The lambda given to m_asks uses m_out, which is initialised after it. That works because the
// lambda is only stored here and nothing is asked before bind.
SpritePanel::SpritePanel(QWidget* parent)
    : QWidget(parent)
    , m_asks([this](int i) { sendPlain(spriteAddresses::kInfo, {i}); })
    , m_out(new OscBinding(this, {}, OscBindingOptions::fixed(spriteAddresses::kBase, OscFlow::send)))
{
    m_listeners.setOwner(this);
    const GridTokens tokens = GridProvider::of(this);
    const int u = int(tokens.u());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new CardColumn;
    outer->addWidget(column);

    auto* regions = new QWidget;
    auto* regionRow = new QHBoxLayout(regions);
    regionRow->setContentsMargins(0, 0, 0, 0);
    regionRow->setSpacing(0);
    regionRow->addWidget(labelText(QStringLiteral("Region"), tokens));
    regionRow->addSpacing(u);
    for (int r = kFirstSpriteRegion; r <= kLastSpriteRegion; ++r) {
        auto* chip = new RegionChip(QString::number(r));
        connect(chip, &RegionChip::tapped, this, [this, r] { selectRegion(r); });
        m_regionChips.append(chip);
        regionRow->addWidget(chip);
        regionRow->addSpacing(u / 2);
    }
    regionRow->addStretch(1);
    column->addChild(regions);

    auto* sprites = new QWidget;
    auto* spriteRow = new QHBoxLayout(sprites);
    spriteRow->setContentsMargins(0, 0, 0, 0);
    spriteRow->setSpacing(u);
    NeumorphicDropdownConfig<int> dropdown;
    dropdown.label = QStringLiteral("Sprite");
    dropdown.showLabel = false;
    dropdown.width = std::numeric_limits<double>::infinity();
    dropdown.height = kDropdownHeight;
    dropdown.fontSize = kDropdownFont;
    m_dropdown = new NeumorphicDropdown<int>(dropdown);
    spriteRow->addWidget(m_dropdown, 1);
    AppButton::Options upload;
    upload.onPressed = [this] { this->upload(); };
    upload.icon = drawnIcon(Icon::uploadFile);
    upload.tooltip = QStringLiteral("Upload sprite");
    m_upload = new AppButton(upload);
    spriteRow->addWidget(m_upload);
    // No press handler is set here: rebuild gives the button one once there are sprites and takes
    // it away when there are none.
    AppButton::Options show;
    show.accent = QColor::fromRgba(kShowAccent);
    show.label = QStringLiteral("Show");
    show.icon = drawnIcon(Icon::eye);
    m_show = new AppButton(show);
    // The label switches between Show and Hide, and a fixed width keeps the dropdown beside it
    // from changing size.
    m_show->setFixedWidth(kShowWidth);
    spriteRow->addWidget(m_show);
    column->addChild(sprites);

    // The host stays for the life of the panel, while the strip inside it is replaced on each
    // rebuild that has a palette to show.
    m_paletteHost = new QWidget;
    auto* paletteLayout = new QVBoxLayout(m_paletteHost);
    paletteLayout->setContentsMargins(0, 0, 0, 0);
    m_palettePanel = new Panel(m_paletteHost, PanelOptions{.title = QStringLiteral("Palette")});
    m_palettePanel->hide();
    column->addChild(m_palettePanel);

    // Kept because the position row is added later, by buildPositionRow, and again whenever the
    // region changes.
    m_column = column;

    // Armed last, since bind and the rebuild it leads to use the column, the dropdown and the
    // buttons made above.
    m_bindOnce.arm(this);
}

SpritePanel::~SpritePanel()
{
    // The timer callback and the selection's signal both reach into members of this panel, so both
    // are cut off before those members are destroyed.
    m_retry.reset();
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
}

void SpritePanel::bind()
{
    m_out->bind();
    // The send must be known before the region, which is remembered per send. The clamp keeps the
    // region within the chips that exist.
    m_send = sendOf(this);
    m_region = std::clamp(memory().region(m_send), kFirstSpriteRegion, kLastSpriteRegion);

    auto& registry = OscRegistry::instance();
    for (const QString& a : {spriteAddresses::kCount, spriteAddresses::kInfo, spriteAddresses::kMove,
                             configAddresses::kReset, spriteAddresses::kShow, spriteAddresses::kScale,
                             spriteAddresses::kHide})
        registry.registerAddress(a);
    // The listeners are in place before refresh sends the first count request, so an early answer
    // is not missed.
    m_listeners.add(spriteAddresses::kCount, [this](const OscArgs& a) { onCount(a); });
    m_listeners.add(spriteAddresses::kInfo, [this](const OscArgs& a) { onInfo(a); });
    m_listeners.add(spriteAddresses::kMove, [this](const OscArgs& a) { onMoveEcho(a); });
    m_listeners.add(configAddresses::kReset, [this](const OscArgs& a) { onReset(a); });

    followSelection();
    connect(m_out, &AncestryFollower::moved, this, &SpritePanel::follow);
    // Claiming the selection waits for the event loop, so it happens after bind has finished and
    // the position row exists.
    QTimer::singleShot(0, this, &SpritePanel::afterFirstFrame);
    buildPositionRow();
    refresh();
}

void SpritePanel::followSelection()
{
    ShapeSelection* selection = SharedObjects::find<ShapeSelection>(this);
    if (selection == m_selection)
        return;
    // The old selection is let go first; otherwise a panel moved elsewhere in the tree would still
    // react to the one it left.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (m_selection)
        connect(m_selection, &ShapeSelection::changed, this, &SpritePanel::onSel);
}

void SpritePanel::follow()
{
    // This comes before the early return because a move can change the selection while the send
    // number stays the same.
    followSelection();
    const int send = sendOf(this);
    if (send == m_send)
        return;
    m_send = send;
    // The new send brings its own remembered region. The position row is kept, and the rebuild
    // inside refresh loads its knobs with the new values.
    m_region = std::clamp(memory().region(m_send), kFirstSpriteRegion, kLastSpriteRegion);
    refresh();
}

void SpritePanel::afterFirstFrame()
{
    if (!m_selection)
        return;
    // The claim may answer with a region to adopt; without one the panel keeps the region it has.
    if (const std::optional<int> r = m_selection->claim(ShapeSel::sprite, m_region))
        takeRegion(*r);
}

void SpritePanel::onSel()
{
    const std::optional<int> r = m_selection ? m_selection->regionToFollow(ShapeSel::sprite, m_region) : std::nullopt;
    if (r)
        takeRegion(*r);
    else
        rebuild();
}

void SpritePanel::takeRegion(int r)
{
    // A region without a chip is ignored, and the current one stays.
    if (r < kFirstSpriteRegion || r > kLastSpriteRegion)
        return;
    const bool changed = r != m_region;
    m_region = r;
    memory().setRegion(m_send, r);
    // A new row makes the knobs start from the new region's values. The rebuild after it is still
    // needed, as fresh scale chips are neither selected nor disabled yet.
    if (changed)
        buildPositionRow();
    rebuild();
}

void SpritePanel::selectRegion(int r)
{
    // The region is taken before the selection is told, so an onSel set off by select already
    // compares against the new one. Passing m_region also means a rejected r is never announced.
    takeRegion(r);
    if (m_selection)
        m_selection->select(ShapeSel::sprite, m_region);
}

SpriteMemory& SpritePanel::memory() const
{
    // Looked up on each call, so a panel that moves to another root uses that root's memory. The
    // fallback is made on first need and is owned by the panel.
    if (auto* shared = SharedObjects::find<SpriteMemory>(this))
        return *shared;
    if (!m_ownMemory)
        m_ownMemory = new SpriteMemory(const_cast<SpritePanel*>(this));
    return *m_ownMemory;
}

int SpritePanel::sprite() const
{
    // The slot is a copy, so reading creates no entry; writers have to go through edit.
    return memory().slot(spriteRegion()).sprite;
}

int SpritePanel::x() const
{
    return memory().slot(spriteRegion()).x;
}

int SpritePanel::y() const
{
    return memory().slot(spriteRegion()).y;
}

int SpritePanel::scale() const
{
    return memory().slot(spriteRegion()).scale;
}

bool SpritePanel::isLive() const
{
    return memory().slot(spriteRegion()).live;
}

std::optional<int> SpritePanel::copper() const
{
    return memory().slot(spriteRegion()).copper;
}

RegionChip* SpritePanel::regionChip(int r) const
{
    const int i = r - kFirstSpriteRegion;
    return i >= 0 && i < m_regionChips.size() ? m_regionChips[i] : nullptr;
}

RegionChip* SpritePanel::scaleChip(int s) const
{
    // Chips are stored in the order of kScales: 4 is at index 2, while 3 is not in the list and
    // gives null.
    const int i = int(kScales.indexOf(s));
    return i >= 0 && i < m_scaleChips.size() ? m_scaleChips[i] : nullptr;
}

// Catalogue.

void SpritePanel::refresh()
{
    // Everything known about the list is dropped first, so the dropdown shows "no sprites" until
    // answers arrive. Clearing m_countArrived makes the next count be accepted even if it equals
    // the old one.
    m_names.clear();
    m_received.clear();
    m_count = 0;
    m_countArrived = false;
    m_unreadable = false;
    m_asks.stop();
    sendPlain(spriteAddresses::kCount, {});
    startRetry();
    rebuild();
}

std::shared_ptr<NetworkClock> SpritePanel::clock()
{
    Network* network = SharedObjects::find<Network>(this);
    return network ? network->clock() : SharedObjects::clockOf(this);
}

void SpritePanel::startRetry()
{
    m_ticks = 0;
    // Progress is measured from here, so names that arrived before the restart do not count as
    // new.
    m_receivedAtTick = m_received.size();
    if (!m_retry)
        m_retry = clock()->createTimer([this] { onTick(); });
    m_retry->stop();
    m_retry->start(std::chrono::milliseconds(kRetryMs), true);
}

void SpritePanel::onTick()
{
    // A list still arriving is neither asked again nor given up on: only
    // ticks without a new info count, and only they ask again for what is
    // missing.
    if (m_received.size() > m_receivedAtTick) {
        m_receivedAtTick = m_received.size();
        m_ticks = 0;
        return;
    }
    // Quiet ticks 0 to 7 may ask again and the next one stops the timer. At 350 ms a tick, a
    // device that never answers is given up after 3150 ms.
    const int taken = m_ticks++;
    if (taken >= kMaxRetries) {
        m_retry->stop();
        return;
    }
    // Without a count there is no telling which names are missing, so the count is asked for
    // first. Once all names are in, the timer stops itself.
    if (!m_countArrived)
        sendPlain(spriteAddresses::kCount, {});
    else if (m_received.size() < m_count)
        requestMissing();
    else
        m_retry->stop();
}

void SpritePanel::requestMissing()
{
    // The test lets names that have arrived be skipped: with 0 and 2 of four received, only 1 and
    // 3 are still wanted.
    m_asks.start(clock(), m_count, [this](int i) { return m_received.contains(i); });
}

void SpritePanel::onCount(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isInt() || args.first().toInt() < 0)
        return;
    const qint64 claimed = args.first().toInt();
    const bool unreadable = claimed > kMaxSprites;
    // An oversized count is treated as zero, so no names are requested. The narrowing to int is in
    // range because the claim is at most kMaxSprites here.
    const int count = unreadable ? 0 : int(claimed);
    // Retries can bring the same count several times. A repeat is ignored, as going on would throw
    // away the names already received.
    if (m_countArrived && count == m_count && unreadable == m_unreadable)
        return;
    if (unreadable) {
        debugPrint(QStringLiteral("sprite list unreadable: the device reports %1 sprites; its store holds at most %2")
                       .arg(claimed)
                       .arg(kMaxSprites));
    }
    m_unreadable = unreadable;
    m_count = count;
    m_countArrived = true;
    m_received.clear();
    m_names.clear();
    // Placeholders give the dropdown its full length at once, and each name then replaces its own
    // as it arrives.
    for (int i = 0; i < count; ++i)
        m_names.append(placeholder(i));
    requestMissing();
    rebuild();
}

void SpritePanel::onInfo(const OscArgs& args)
{
    if (args.size() < 2 || !args[0].isInt() || !args[1].isString())
        return;
    const qint64 index = args[0].toInt();
    if (index < 0 || index >= kMaxSprites)
        return;
    // Names may come out of order or before the count. Index 3 on an empty list adds placeholders
    // for 0 to 3, and then its own is overwritten.
    while (m_names.size() <= index)
        m_names.append(placeholder(int(m_names.size())));
    const QString& name = args[1].toString();
    m_names[index] = name.isEmpty() ? placeholder(int(index)) : name;
    // An empty name still counts as received, otherwise the timer would keep asking for it.
    m_received.insert(int(index));
    m_asks.answered(int(index));
    rebuild();
}

// Actions.

void SpritePanel::selectSprite(int index)
{
    memory().edit(spriteRegion()).sprite = index;
    rebuild();
    // Choosing another sprite while live sends the whole show message again, since that is the one
    // that carries the sprite number.
    if (isLive())
        pushShow();
}

void SpritePanel::setX(int v)
{
    memory().edit(spriteRegion()).x = v;
    rebuild();
    // The move message carries both coordinates, so the stored y goes along. While hidden, the new
    // x is only remembered and goes out with the next show.
    if (isLive())
        sendEchoed(spriteAddresses::kMove, {m_send, m_region, x(), y()});
}

void SpritePanel::setY(int v)
{
    memory().edit(spriteRegion()).y = v;
    rebuild();
    if (isLive())
        sendEchoed(spriteAddresses::kMove, {m_send, m_region, x(), y()});
}

void SpritePanel::setScale(int s)
{
    memory().edit(spriteRegion()).scale = s;
    rebuild();
    // A scale chosen while hidden is only stored; pushShow sends it later.
    if (isLive())
        sendEchoed(spriteAddresses::kScale, {m_send, m_region, s});
}

void SpritePanel::toggleLive()
{
    memory().edit(spriteRegion()).live = !isLive();
    rebuild();
    if (isLive())
        pushShow();
    else
        sendEchoed(spriteAddresses::kHide, {m_send, m_region});
}

void SpritePanel::pushShow()
{
    // The show message has no scale in it, so one other than 1 follows separately. Sprite 3 at
    // 200, 200 and scale 2 on send 1, region 2 gives {1, 2, 3, 200, 200} and then {1, 2, 2}.
    sendEchoed(spriteAddresses::kShow, {m_send, m_region, sprite(), x(), y()});
    if (scale() != 1)
        sendEchoed(spriteAddresses::kScale, {m_send, m_region, scale()});
}

void SpritePanel::upload()
{
    spawn(runUpload(this));
}

void SpritePanel::onMoveEcho(const OscArgs& args)
{
    if (args.size() < 4)
        return;
    // All four numbers are checked before anything is stored, so a malformed message cannot change
    // x and leave y behind.
    std::optional<int> v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = truncatedOf(args[i]);
        if (!v[i])
            return;
    }
    // Moves for another send or region are ignored, and the slot written below is the one on
    // screen. The panel's own echoed moves also arrive here and store the values it just sent.
    if (*v[0] != m_send || *v[1] != m_region)
        return;
    memory().edit(spriteRegion()).x = *v[2];
    memory().edit(spriteRegion()).y = *v[3];
    rebuild();
}

void SpritePanel::onReset(const OscArgs&)
{
    // This covers the slots of all sends and regions, not just the current one. Nothing is sent
    // from here.
    memory().clearShowState();
    rebuild();
}

void SpritePanel::sendEchoed(const QString& address, const OscArgs& args)
{
    OscRegistry::instance().registerAddress(address);
    (void)m_out->sendOsc(args, address, OscEcho::always);
}

// Used for the count and info requests. The panel listens on those same addresses, so its own
// questions are not echoed back to it.
void SpritePanel::sendPlain(const QString& address, const OscArgs& args)
{
    (void)m_out->sendOsc(args, address, OscEcho::never);
}

// Showing the state.

void SpritePanel::buildPositionRow()
{
    // Deleting the row takes its knobs and scale chips with it, so those pointers must be replaced
    // before rebuild runs again. On the first call the pointer is null and nothing happens.
    delete m_positionRow;
    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();
    auto knob = [&](const QString& label, double max, int value) {
        RotaryKnobConfig k;
        k.min = 0;
        k.max = max;
        k.value = value;
        k.format = QStringLiteral("%d");
        k.label = label;
        k.defaultValue = SpriteMemory::kDefaultX;
        k.integer = true;
        k.diameter = 5.5 * u;
        return new RotaryKnob(k);
    };
    m_xKnob = knob(QStringLiteral("X"), 1920, x());
    m_yKnob = knob(QStringLiteral("Y"), 1080, y());
    // The knob reports a double, which is rounded to the nearest whole number before it is stored
    // and sent.
    connect(m_xKnob, &RotaryKnob::changed, this, [this](double v) { setX(int(std::lround(v))); });
    connect(m_yKnob, &RotaryKnob::changed, this, [this](double v) { setY(int(std::lround(v))); });
    auto* knobs = new QWidget;
    auto* knobRow = new QHBoxLayout(knobs);
    knobRow->setContentsMargins(0, 0, 0, 0);
    knobRow->addWidget(m_xKnob, 1, Qt::AlignHCenter | Qt::AlignTop);
    knobRow->addWidget(m_yKnob, 1, Qt::AlignHCenter | Qt::AlignTop);
    auto* position = new Panel(knobs, PanelOptions{.title = QStringLiteral("Position")});

    auto* scales = new QWidget;
    // The old chips went with the old row. The list is filled again in kScales order, which
    // scaleChip and rebuild rely on.
    m_scaleChips.clear();
    QList<QWidget*> chips;
    for (int s : kScales) {
        auto* chip = new RegionChip(QStringLiteral("%1×").arg(s));
        connect(chip, &RegionChip::tapped, this, [this, s] { setScale(s); });
        m_scaleChips.append(chip);
        chips.append(chip);
    }
    new SpriteScaleRow(scales, labelText(QStringLiteral("Pixel scale"), tokens), chips);
    auto* resize = new Panel(scales, PanelOptions{.title = QStringLiteral("Resize"), .expand = true});
    m_positionRow = new GridRow({{position, 1}, {resize, 1}});
    // The last card of the column, so a new one takes the old one's place.
    m_column->addChild(m_positionRow);
}

void SpritePanel::rebuild()
{
    const bool any = hasSprites();
    for (int r = kFirstSpriteRegion; r <= kLastSpriteRegion; ++r) {
        RegionChip* chip = regionChip(r);
        // The occupancy list starts at region 1, so region 2 reads index 1. Without a selection no
        // chip is blocked.
        const bool blocked = m_selection && m_selection->textOccupied()[std::size_t(r - 1)];
        chip->setBlocked(blocked, QStringLiteral("Region %1 has text").arg(r));
        chip->setSelected(r == m_region);
    }

    // Starting from the current config keeps the size and font set in the constructor; only the
    // items, value, enabled state and handler change.
    NeumorphicDropdownConfig<int> dropdown = m_dropdown->config();
    dropdown.items.clear();
    dropdown.labels.clear();
    if (any) {
        for (int i = 0; i < m_names.size(); ++i) {
            dropdown.items.append(i);
            dropdown.labels.insert(i, m_names[i]);
        }
        // The remembered sprite can lie past the end of the list: 7 with three names shows the
        // entry 2. Only the display is clamped and the memory keeps 7.
        dropdown.value = std::clamp(sprite(), 0, int(m_names.size()) - 1);
        dropdown.enabled = true;
        dropdown.onChanged = [this](const int& i) { selectSprite(i); };
    } else {
        dropdown.items = {0};
        dropdown.labels.insert(0, m_unreadable ? QStringLiteral("sprite list unreadable") : QStringLiteral("no sprites"));
        dropdown.value = 0;
        dropdown.enabled = false;
        dropdown.onChanged = {};
    }
    m_dropdown->setConfig(dropdown);

    const bool live = isLive();
    m_show->setLabel(live ? QStringLiteral("Hide") : QStringLiteral("Show"));
    m_show->setIcon(drawnIcon(live ? Icon::eyeOff : Icon::eye));
    m_show->setSelected(live);
    m_show->setOnPressed(any ? std::function<void()>([this] { toggleLive(); }) : std::function<void()>());

    if (m_xKnob)
        m_xKnob->setValue(x());
    if (m_yKnob)
        m_yKnob->setValue(y());
    for (int i = 0; i < m_scaleChips.size(); ++i) {
        m_scaleChips[i]->setSelected(kScales[i] == scale());
        m_scaleChips[i]->setDisabled(!any);
    }

    // This runs before m_palette is tested, so a palette it leaves there is shown in this same
    // pass.
    if (any)
        ensurePalette();
    const bool showPalette = any && m_palette.has_value();
    if (m_strip) {
        // Hiding frees the place in the layout at once. Deletion waits for the event loop, so a
        // rebuild set off by a tap on the strip does not destroy it in the middle of that call.
        m_strip->hide();
        m_strip->deleteLater();
    }
    if (showPalette) {
        // The strip can outlast this pass, so its handler holds a guarded pointer and does nothing
        // once the panel is gone.
        QPointer<SpritePanel> self(this);
        m_strip = new PaletteStrip(*m_palette, copper(), [self](int entry) {
            if (self)
                self->editSwatch(entry);
        });
        m_paletteHost->layout()->addWidget(m_strip);
    }
    m_palettePanel->setVisible(showPalette);
}

} // namespace velto
