/*
 * Shows and changes the font and size of a text region. Values from the device, choices in the
 * dropdowns and changes of the catalogue all lead to rebuild, which throws the row away and makes
 * it again from m_font, m_size and the catalogue. Binding has to come first, because follow takes
 * the address and the catalogue from the control's place in the widget tree. A choice goes out
 * through send, which also feeds it to the local registry.
 */
#include "app/send/text/font_controls.h"

#include "app/controls/common/palette.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/shared_objects.h"
#include "app/link/top_level_guard.h"
#include "app/send/text/font_dropdown.h"
#include "app/controls/common/icon_button.h"
#include "app/storage/font_catalog.h"
#include "app/storage/upload_flows.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace velto {
namespace {

constexpr int kUploadIconSize = 18;
constexpr QRgb kUploadGrey = palette::kDimText;
constexpr double kVariantMaxUnits = 9;
// No glyph on the device's 1920 x 1080 raster is taller than the raster.
constexpr int kMaxFontSize = 1080;

// The sizes of an entry that a font can have; the fallback list when it
// names none.
QList<int> offeredSizes(const QList<int>& sizes)
{
    // Sizes {0, 48, 2000} leave {48}, while {0, 2000} leave nothing and so give the fallback 32,
    // 64, 96.
    QList<int> out;
    for (int s : sizes) {
        if (s > 0 && s <= kMaxFontSize)
            out.append(s);
    }
    return out.isEmpty() ? FontControls::kFallbackSizes : out;
}

} // namespace

std::optional<int> wholeNumberOf(const OscArgs& args)
{
    if (args.isEmpty() || !args.first().isInt())
        return std::nullopt;
    // The clamp runs in 64 bits before narrowing, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return int(std::clamp<qint64>(args.first().toInt(), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

FontControls::FontControls(QWidget* parent)
    : QWidget(parent)
    , m_out(new OscBinding(this, {}, OscBindingOptions::sendOnly()))
    , m_fontListener([this](const OscArgs& a) { onFont(a); })
    , m_sizeListener([this](const OscArgs& a) { onSize(a); })
    , m_row(new QHBoxLayout(this))
{
    m_listeners.setOwner(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // After the builder has put us in our place, like every binding.
    m_bindOnce.arm(this);
}

FontControls::~FontControls() = default;

bool FontControls::event(QEvent* event)
{
    // Before bind has run there is no row to refresh, and bind builds the first one with the grid
    // of that moment.
    if (event->type() == GridProvider::changeEventType() && m_bindOnce.hasRun())
        rebuild();
    return QWidget::event(event);
}

void FontControls::bind()
{
    // The binding goes first because follow reads its address. The result of the direct follow
    // call below is ignored, since the first row must be built whether or not anything was found.
    m_out->bind();
    connect(m_out, &AncestryFollower::moved, this, [this] {
        if (follow())
            rebuild();
    });
    follow();
    rebuild();
}

bool FontControls::follow()
{
    auto& registry = OscRegistry::instance();
    const bool moved = m_out->oscAddress() != m_base;
    if (moved) {
        // The old subscriptions go before the new base is taken, so a moved control doesn't keep
        // listening to its former region. m_font and m_size keep their values until the new
        // address delivers others.
        m_listeners.clear();
        m_base = m_out->oscAddress();
        if (!m_base.isEmpty()) {
            registry.registerAddress(m_base + QStringLiteral("/font"));
            registry.registerAddress(m_base + QStringLiteral("/size"));
            m_listeners.add(m_base + QStringLiteral("/font"), m_fontListener);
            m_listeners.add(m_base + QStringLiteral("/size"), m_sizeListener);
        }
    }
    FontCatalog* catalog = SharedObjects::find<FontCatalog>(this);
    if (catalog == m_catalog)
        return moved;
    // Without this, a catalogue the control has left would go on triggering rebuilds here.
    if (m_catalog)
        disconnect(m_catalog, nullptr, this, nullptr);
    m_catalog = catalog;
    if (m_catalog) {
        connect(m_catalog, &FontCatalog::changed, this, &FontControls::rebuild);
        // The catalogue is shared, so one that is already loaded is used as it stands.
        if (!m_catalog->isLoaded())
            m_catalog->loadWith(SharedObjects::find<Network>(this));
    }
    return true;
}

void FontControls::onFont(const OscArgs& args)
{
    if (const auto v = wholeNumberOf(args)) {
        m_font = *v;
        rebuild();
    }
}

void FontControls::onSize(const OscArgs& args)
{
    if (const auto v = wholeNumberOf(args)) {
        m_size = *v;
        rebuild();
    }
}

void FontControls::send(const QString& key, int value)
{
    // A message that could not be built is no value of the device's either.
    if (const RequestResult<void> sent = m_out->sendOsc(OscArg(value), key, OscEcho::never);
        !sent && sent.reason() == RequestError::notBuildable)
        return;
    // Only a message that could not be built has returned by now. A send that failed for another
    // reason still goes on to the registry, so the canvas follows the choice regardless.
    if (m_base.isEmpty())
        return;
    // As if the device had said it: the canvas draws the region from it.
    const QString address = m_base + QLatin1Char('/') + key;
    auto& registry = OscRegistry::instance();
    registry.registerAddress(address);
    registry.dispatch(address, OscArgs{value});
}

int FontControls::nearest(const QList<int>& list, int size)
{
    if (list.isEmpty())
        return size;
    int best = list.first();
    // Distances are taken in 64 bits, so the subtraction cannot overflow for extreme ints. For
    // size 48 in {32, 64, 96} they are 16, 16 and 48; the strict comparison below keeps 32.
    qint64 bestDistance = std::llabs(qint64(best) - size);
    for (int v : list) {
        const qint64 d = std::llabs(qint64(v) - size);
        if (d < bestDistance) {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

QString FontControls::statusText() const
{
    auto* label = qobject_cast<QLabel*>(m_status);
    return label ? label->text() : QString();
}

void FontControls::rebuild()
{
    // The old row may be the one whose callback brought us here.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        // Spacings carry no widget, but their layout item still belongs to us after takeAt.
        // Widgets are hidden at once because deleteLater leaves them alive until the event loop
        // runs.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cleared before the early return below, so the accessors give null rather than widgets that
    // are waiting to be deleted.
    m_status = nullptr;
    m_family = m_variant = m_sizes = nullptr;
    m_upload = nullptr;

    const GridTokens tokens = GridProvider::of(this);
    const qreal u = tokens.u();
    const QList<FontEntry> entries = m_catalog ? m_catalog->entries() : QList<FontEntry>{};
    if (entries.isEmpty()) {
        const bool loaded = m_catalog && m_catalog->isLoaded();
        const std::optional<QString> problem = m_catalog ? m_catalog->problem() : std::nullopt;
        // A loaded but empty catalogue takes precedence over a reported problem, and a problem
        // over the loading text.
        auto* label = new QLabel(loaded    ? QStringLiteral("No fonts on device")
                                 : problem ? *problem
                                           : QStringLiteral("Loading fonts…"));
        // Plain text keeps a problem message that contains markup characters from being rendered
        // as rich text.
        label->setTextFormat(Qt::PlainText);
        const TextStyle s = tokens.textLabel();
        label->setFont(s.font());
        label->setStyleSheet(QStringLiteral("color: %1").arg(s.color.name()));
        m_status = label;
        m_row->addWidget(label);
        return;
    }

    // The catalogue is not null here, since entries came from it. An index it doesn't know shows
    // the first entry but leaves m_font alone, so the right font appears once a later catalogue
    // has it.
    const FontEntry current = m_catalog->entryByIndex(m_font).value_or(entries.first());
    const QList<int> sizes = offeredSizes(current.sizes);
    // Only the display snaps to an offered size; m_size is kept. A stored 50 shows as 64 among
    // {32, 64, 96}, and as 48 after a change to a font that offers 48.
    const int shownSize = nearest(sizes, m_size);

    std::function<QString(const QString&)> familyLabel = [](const QString& f) { return f; };
    std::function<void(const QString&)> onFamily = [this](const QString& f) { chooseFamily(f); };
    m_family = fontDropdown<QString>(tokens, current.family, m_catalog->families(), familyLabel, onFamily);

    QList<int> variantIndexes;
    for (const FontEntry& e : m_catalog->variantsOf(current.family))
        variantIndexes.append(e.index);
    std::sort(variantIndexes.begin(), variantIndexes.end());
    QPointer<FontCatalog> catalog = m_catalog;
    std::function<QString(const int&)> variantLabel = [catalog](const int& i) {
        const auto e = catalog ? catalog->entryByIndex(i) : std::nullopt;
        return e ? e->variant : QStringLiteral("?");
    };
    std::function<void(const int&)> onVariant = [this](const int& i) { chooseVariant(i); };
    m_variant = fontDropdown<int>(tokens, current.index, variantIndexes, variantLabel, onVariant, false);
    // The cap keeps a long variant name from squeezing the family: at u = 10 it is 90 pixels, and
    // the dropdown elides what doesn't fit.
    m_variant->setMaximumWidth(int(kVariantMaxUnits * u));

    std::function<QString(const int&)> sizeLabel = [](const int& s) { return QString::number(s) + QStringLiteral(" px"); };
    std::function<void(const int&)> onSize = [this](const int& s) { chooseSize(s); };
    m_sizes = fontDropdown<int>(tokens, shownSize, sizes, sizeLabel, onSize, false);

    QPointer<FontControls> self(this);
    m_upload = new IconButton(Icon::uploadFile, kUploadIconSize, QColor::fromRgba(kUploadGrey),
                              QStringLiteral("Upload font (.ttf)…"), [self] {
                                  if (self)
                                      spawn(uploadFontFlow(self));
                              });

    auto* names = new QWidget;
    auto* namesRow = new QHBoxLayout(names);
    namesRow->setContentsMargins(0, 0, 0, 0);
    namesRow->setSpacing(int(u));
    namesRow->addWidget(m_family, 1);
    namesRow->addWidget(m_variant);
    // The names take the stretch, so spare width goes to the family, while size and upload stay at
    // the right. At u = 10 the gaps around the size are 15 and 5.
    m_row->addWidget(names, 1);
    m_row->addSpacing(int(1.5 * u));
    m_row->addWidget(m_sizes);
    m_row->addSpacing(int(0.5 * u));
    m_row->addWidget(m_upload);
}

void FontControls::chooseFamily(const QString& family)
{
    if (!m_catalog)
        return;
    const QList<FontEntry> variants = m_catalog->variantsOf(family);
    if (variants.isEmpty())
        return;
    // The variant name is carried over to the new family: from a "Bold" the new family's "Bold" is
    // picked if it has one, otherwise its first variant. With an unknown m_font the name comes
    // from the first entry, which is also what the row shows then.
    const auto current = m_catalog->entryByIndex(m_font);
    const QString variantName = current ? current->variant : (m_catalog->entries().isEmpty() ? QString() : m_catalog->entries().first().variant);
    FontEntry pick = variants.first();
    for (const FontEntry& e : variants) {
        if (e.variant == variantName) {
            pick = e;
            break;
        }
    }
    send(QStringLiteral("font"), pick.index);
    // Set here and not left to the dispatch, because send returns early without an address and the
    // row should show the choice even then.
    m_font = pick.index;
    rebuild();
}

void FontControls::chooseVariant(int index)
{
    send(QStringLiteral("font"), index);
    m_font = index;
    rebuild();
}

void FontControls::chooseSize(int size)
{
    send(QStringLiteral("size"), size);
    m_size = size;
    rebuild();
}

} // namespace velto
