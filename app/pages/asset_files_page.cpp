/*
 * Shows the stored assets as a sortable table under their storage usage and starts the actions on
 * them. State goes into members first, and showState then brings the widgets in line with it.
 * Button presses and row actions become coroutines handed to spawn, so the interface does not wait
 * for them. While refresh reads the listing, m_loading keeps a second run out, and m_refreshAgain
 * makes the running one read once more when a change was made meanwhile.
 */
#include "app/pages/asset_files_page.h"

#include "app/controls/card/labeled_card.h"
#include "app/controls/common/app_button.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/ve_spinner.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/link/top_level_guard.h"
#include "app/storage/asset_files_device.h"
#include "app/pages/asset_files_table.h"
#include "app/pages/storage_usage_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto {
namespace {

const GridTokens& tokens()
{
    // Built once with a fixed 1200, so spacing taken from it does not change when the page is
    // resized.
    static const GridTokens t(1200);
    return t;
}

// A horizontal scroller as tall as what it holds, so the table is never cut
// off at the bottom.
class WideScroll : public QScrollArea {
public:
    QSize minimumSizeHint() const override
    {
        // The bar counts only while visible: a table 400 pixels high with a 14 pixel bar asks for
        // 414. The width of 0 lets the page become narrower than the table, which then scrolls.
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
        return {0, (widget() ? widget()->sizeHint().height() : 0) + bar};
    }
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), minimumSizeHint().height()}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The layout above keeps this area's hints until it is told they
        // changed: new rows must reach it, or it stays as tall as before.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        // The base class follows its content through this same filter, so the event must be passed
        // on.
        return QScrollArea::eventFilter(watched, event);
    }
};

QScrollArea* scroller(QWidget* content, Qt::Orientation along)
{
    QScrollArea* area = along == Qt::Horizontal ? new WideScroll : new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(along == Qt::Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(along == Qt::Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return area;
}

} // namespace

AssetFilesPage::AssetFilesPage(bool active, QWidget* parent)
    : QWidget(parent)
    , m_active(active)
    , m_usage(new StorageUsageView)
    , m_table(new AssetFilesTable)
    , m_errorLabel(new QLabel)
    , m_body(new QStackedWidget)
    , m_refreshSlot(new QStackedWidget)
    , m_spinner(new VeSpinner(kSpinnerSize))
{
    const qreal u = tokens().u();

    // The "Files" card's header buttons.
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(int(0.5 * u));
    const auto button = [&](const QString& label, const QString& tip, std::function<void()> pressed) {
        // The label is also the key headerButton searches by, so new wording changes that lookup
        // too.
        auto* b = new AppButton({.onPressed = std::move(pressed), .label = label, .compact = true, .tooltip = tip});
        m_headerButtons << b;
        return b;
    };
    // The call itself starts the coroutine, which runs to its first wait within the press;
    // runAction takes over the rest.
    headerRow->addWidget(button(QStringLiteral("Upload Font"), QStringLiteral("Upload font (.ttf)"),
                                [this] { runAction(uploadFont()); }));
    headerRow->addWidget(button(QStringLiteral("Upload Sprite"), QStringLiteral("Upload sprite (.png)"),
                                [this] { runAction(uploadSprite()); }));
    headerRow->addWidget(button(QStringLiteral("Upload Preset"), QStringLiteral("Upload preset (.vpre)"),
                                [this] { runAction(uploadPreset()); }));
    headerRow->addWidget(button(QStringLiteral("Save Preset"), QStringLiteral("Save full-system preset"),
                                [this] { runAction(saveSystemPreset()); }));
    // Index 0 is the button and index 1 the spinner, and showState picks by these numbers. The
    // stack's size hint covers both, so the header does not shift when they swap.
    m_refreshSlot->addWidget(button(QStringLiteral("Refresh"), QStringLiteral("Refresh"), [this] { startRefresh(); }));
    auto* spinnerBox = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_refreshSlot->addWidget(spinnerBox);
    m_refreshSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headerRow->addWidget(m_refreshSlot);

    // Its body: the table in a sunken inset, or the failure.
    m_table->onSort = [this](AssetColumn column) { sortBy(column); };
    // The file arrives by reference, but each action takes its own copy, so a listing that
    // replaces the rows during a wait does not affect it.
    m_table->onAction = [this](AssetAction action, const AssetFile& file) {
        switch (action) {
        case AssetAction::load:
            runAction(loadPreset(file));
            break;
        case AssetAction::rename:
            runAction(rename(file));
            break;
        case AssetAction::download:
            runAction(download(file));
            break;
        case AssetAction::remove:
            runAction(remove(file));
            break;
        }
    };
    auto* inset = new NeumorphicInset(scroller(m_table, Qt::Horizontal), QColor::fromRgba(palette::kInset), 8, 3);
    // The table must be added first: showState expects it at index 0 and the failure at index 1.
    m_body->addWidget(inset);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(tokens().textLabel().font());
    // The mask drops the alpha byte and the padding keeps six digits: 0xFF0A1B2C would give
    // #0a1b2c, not #a1b2c.
    m_errorLabel->setStyleSheet(QStringLiteral("color: #%1;").arg(palette::kErrorRose & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    m_body->addWidget(m_errorLabel);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int space = int(1.5 * u);
    column->setContentsMargins(space, space, space, space);
    column->setSpacing(space);
    column->addWidget(new LabeledCard(QStringLiteral("Storage"), m_usage));
    column->addWidget(new LabeledCard(QStringLiteral("Files"), m_body, {.trailing = header}));
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller(content, Qt::Vertical));
    showState();
}

AssetFilesPage::~AssetFilesPage() = default;

void AssetFilesPage::setActive(bool active)
{
    // Only a change from off to on refreshes. A page built active has no such change, so showEvent
    // does its first refresh; the flag set here keeps showEvent from adding another.
    const bool turnedOn = active && !m_active;
    m_active = active;
    if (turnedOn) {
        m_refreshedOnce = true;
        startRefresh();
    }
}

void AssetFilesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first time the page is set up in its tree while it is the selected one.
    if (m_active && !m_refreshedOnce) {
        m_refreshedOnce = true;
        startRefresh();
    }
}

QList<AssetFile> AssetFilesPage::sortedFiles() const
{
    return sortedAssets(m_files, m_sortColumn, m_ascending);
}

void AssetFilesPage::setListing(QList<AssetFile> files, QList<RegionUsage> regions, std::optional<QString> error)
{
    m_files = std::move(files);
    m_regions = std::move(regions);
    m_error = std::move(error);
    showState();
}

void AssetFilesPage::sortBy(AssetColumn column)
{
    // Two presses on a new column sort it ascending, then descending; moving to another column
    // starts ascending again.
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    showState();
}

AppButton* AssetFilesPage::headerButton(const QString& label) const
{
    for (AppButton* b : m_headerButtons) {
        if (b->options().label == label)
            return b;
    }
    return nullptr;
}

void AssetFilesPage::showState()
{
    m_usage->setRegions(m_regions);
    m_table->setRows(sortedFiles(), m_sortColumn, m_ascending);
    // The new rows can change the table's height, so the layouts are told after the rows are in.
    m_table->updateGeometry();
    m_body->updateGeometry();
    if (m_error)
        m_errorLabel->setText(QStringLiteral("load failed: ") + *m_error);
    m_body->setCurrentIndex(m_error ? 1 : 0);
    m_refreshSlot->setCurrentIndex(m_loading ? 1 : 0);
}

void AssetFilesPage::startRefresh()
{
    runAction(refresh());
}

void AssetFilesPage::runAction(QCoro::Task<> task)
{
    spawn(std::move(task));
}

NorClient AssetFilesPage::nor() const
{
    return NorClient(SharedObjects::find<Network>(this));
}

void AssetFilesPage::toast(const QString& text)
{
    if (BottomBarHost* host = BottomBarHost::of(this))
        host->show({.message = text, .tone = AppAlertTone::success, .policy = BarPolicy::replace, .durationMs = kToastMs});
}

QCoro::Task<> AssetFilesPage::refreshAfterChange()
{
    // The running listing may have been read before this change, so it is asked to read again.
    // This returns at once, without waiting for that.
    if (m_loading) {
        m_refreshAgain = true;
        co_return;
    }
    co_await refresh();
}

QCoro::Task<> AssetFilesPage::refresh()
{
    if (m_loading)
        co_return;
    QPointer<AssetFilesPage> self(this);
    m_loading = true;
    // The old error goes at once, so the last known rows show while the spinner turns.
    m_error.reset();
    showState();
    QPointer<Network> network = SharedObjects::find<Network>(this);
    std::optional<AssetListing> listing;
    std::optional<QString> failure;
    do {
        // Cleared before the wait, so a change during it is noticed. Three changes during one
        // reading cause one more reading, not three, and the earlier result is dropped.
        m_refreshAgain = false;
        listing.reset();
        failure.reset();
        RequestResult<AssetListing> loaded = co_await loadAssetListing(network);
        if (loaded)
            listing = loaded.takeValue();
        else
            failure = printedFailure(loaded.failure());
        // Must come before the loop condition, which reads a member.
        if (!self)
            co_return;
    } while (m_refreshAgain);
    // Cleared before setListing, whose showState then brings the Refresh button back. After a
    // failure the last files and regions are kept beside the error.
    m_loading = false;
    if (listing)
        setListing(listing->files, listing->regions);
    else
        setListing(m_files, m_regions, failure);
    // Sent after a failed reading too, once for the whole loop.
    emit refreshed();
}

} // namespace velto
