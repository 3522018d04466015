// The Files page with a store of a few fonts, sprites and presets; its
// failed listing; an upload in progress; the names dialog; and the bars a
// flow ends with.
#include "tools/gallery/gallery.h"

#include "app/pages/asset_dialogs.h"
#include "app/pages/asset_files_page.h"
#include "app/storage/flow_dialogs.h"
#include "app/storage/flow_message_bar.h"
#include "app/controls/common/ve_spinner.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"

#include <QPainter>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_files {

namespace {

using namespace velto;

// Root widget for the page scenes. It paints the dark ground and owns what is put on it, but has
// no layout of its own: an entry either adds one, so that the page follows the window, or goes
// through over(), which places everything by fixed coordinates.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

// Builds a page with a fixed listing and no device behind it. The page has no parent yet, so the
// caller must put it in a layout or hand it to over(), which then owns it.
AssetFilesPage* storedPage()
{
    auto* page = new AssetFilesPage(false);
    // The usage figures are given apart from the rows and are not their sums: the three fonts add
    // up to 101828 bytes against 102400 used, the two sprites to 95152 against 95164. Indexes
    // count within a type and may have gaps, as the presets at 2 and 25 show.
    page->setListing(
        {
            {AssetType::font, QStringLiteral("Inter"), 41236, 0, QStringLiteral("Semi Bold")},
            {AssetType::font, QStringLiteral("DINPro"), 38112, 1, QStringLiteral("Regular")},
            {AssetType::font, QStringLiteral("Mono"), 22480, 2, QStringLiteral("Bold")},
            {AssetType::sprite, QStringLiteral("logo"), 94640, 0, QStringLiteral("832 x 455")},
            {AssetType::sprite, QStringLiteral("arrow-left"), 512, 1, QStringLiteral("32 x 32")},
            {AssetType::preset, QStringLiteral("Show opening"), 16384, 2, QStringLiteral("full system")},
            {AssetType::preset, QStringLiteral("Warm look"), 612, 25, QStringLiteral("/send/1/color")},
        },
        {{QStringLiteral("fonts"), 102400}, {QStringLiteral("sprites"), 95164}, {QStringLiteral("presets"), 17100}});
    return page;
}

// Something shown over the page, as a modal dialog or a bar would be.
QWidget* over(QWidget* page, QWidget* top, bool dim)
{
    auto* root = new Backdrop;
    page->setParent(root);
    // There is no layout here, so the size is written out. It must match the 1100 x 640 of the
    // entries that call this, and the same numbers return in the shade and in the centring below.
    page->setGeometry(0, 0, 1100, 640);
    if (dim) {
        // Later children lie above earlier ones, so the shade must be made after the page is
        // parented and before the top widget is, or it would cover the wrong one.
        auto* shade = new QWidget(root);
        // An alpha of 110 out of 255 is about 43 % black, so the page keeps some 57 % of its
        // brightness.
        shade->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110);"));
        shade->setGeometry(0, 0, 1100, 640);
    }
    top->setParent(root);
    // A dialog is a window by its flags, even with a parent. Plain widget flags make it an
    // ordinary child, drawn inside the root and placed in the root's coordinates.
    top->setWindowFlags(Qt::Widget);
    // The size must be settled before the move, which centres by it: a dialog 300 px wide lands at
    // x = 400.
    top->adjustSize();
    top->move((1100 - top->width()) / 2, (640 - top->height()) / 2);
    return root;
}

} // namespace

VELTO_GALLERY_ENTRY("files_page", 1100, 640, [] {
    auto* root = new Backdrop;
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(storedPage());
    return root;
});

VELTO_GALLERY_ENTRY("files_page_load_failed", 1100, 360, [] {
    auto* root = new Backdrop;
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* page = new AssetFilesPage(false);
    // No rows, but a usage figure and an error text: the page is told of the failure by the third
    // argument, not by the empty list alone, which could also mean an empty store.
    page->setListing({}, {{QStringLiteral("fonts"), 4096}},
                     QStringLiteral("TimeoutException: no reply to /assets/fonts/count"));
    l->addWidget(page);
    return root;
});

VELTO_GALLERY_ENTRY("files_upload_in_progress", 1100, 640, [] {
    auto* dialog = new FlowProgressDialog(QStringLiteral("Upload sprite \"logo\""));
    dialog->setProgress(0.42);
    return over(storedPage(), dialog, true);
});

VELTO_GALLERY_ENTRY("files_font_names", 1100, 640, [] {
    // The name and style repeat the first row of storedPage(), so the dialog agrees with the page
    // dimmed behind it.
    auto* dialog = new FontNamesDialog(QStringLiteral("Inter"), QStringLiteral("Semi Bold"));
    return over(storedPage(), dialog, true);
});

VELTO_GALLERY_ENTRY("files_rename_dialog", 1100, 640, [] {
    return over(storedPage(), new AssetNameDialog(QStringLiteral("Rename sprite"), QStringLiteral("logo")), true);
});

VELTO_GALLERY_ENTRY("files_delete_confirm", 1100, 640, [] {
    return over(storedPage(), new AssetConfirmDialog(QStringLiteral("Delete sprite \"logo\"?")), true);
});

VELTO_GALLERY_ENTRY("files_flow_done", 1100, 640, [] {
    // over() needs a top widget, so it gets an empty one, which paints nothing; with dim off there
    // is no shade either, and the page shows as it is.
    auto* root = over(storedPage(), new QWidget, false);
    // over() sizes the page but not the root. The root gets the picture's size here, before the
    // bar is made on it, so the bar never meets a root of default size.
    root->resize(1100, 640);
    // The pointer isn't kept: the bar has the root as its parent and is deleted with it.
    new FlowMessageBar(QStringLiteral("Upload sprite \"logo\" — done"), FlowTone::done, 60000, root);
    return root;
});

VELTO_GALLERY_ENTRY("files_flow_failed", 1100, 640, [] {
    auto* root = over(storedPage(), new QWidget, false);
    root->resize(1100, 640);
    new FlowMessageBar(QStringLiteral("Upload font \"Inter\" failed: Exception: verify failed: 0x1a2b3c4d vs 0x00ff00ff"),
                       FlowTone::failed, 60000, root);
    return root;
});

VELTO_GALLERY_ENTRY("files_page_unreadable_row", 1100, 520, [] {
    auto* root = new Backdrop;
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* page = new AssetFilesPage(false);
    // The unreadable font takes index 1, between readable ones at 0 and 2, so the entry shows that
    // one bad row neither ends the list nor shifts its neighbours. No sprites are listed, and no
    // sprite usage is given.
    page->setListing(
        {
            {AssetType::font, QStringLiteral("Inter"), 41236, 0, QStringLiteral("Semi Bold")},
            unreadableAsset(AssetType::font, 1),
            {AssetType::font, QStringLiteral("Mono"), 22480, 2, QStringLiteral("Bold")},
            {AssetType::preset, QStringLiteral("Show opening"), 16384, 2, QStringLiteral("full system")},
        },
        {{QStringLiteral("fonts"), 102400}, {QStringLiteral("presets"), 17100}});
    l->addWidget(page);
    return root;
});

VELTO_GALLERY_ENTRY("files_page_count_refused", 1100, 360, [] {
    auto* root = new Backdrop;
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* page = new AssetFilesPage(false);
    // The page takes the same path as for the timeout above; only the text differs. The refused
    // count reaches it as finished wording, never as a number of rows to make.
    page->setListing({}, {{QStringLiteral("fonts"), 4096}},
                     QStringLiteral("Exception: the device reports 1000000000 fonts; its flash holds at most 65535"));
    l->addWidget(page);
    return root;
});

VELTO_GALLERY_ENTRY("files_flow_failed_lists", 1100, 640, [] {
    auto* root = over(storedPage(), new QWidget, false);
    root->resize(1100, 640);
    // The two literals join into one message without a line break, so any wrapping is up to the
    // bar. The 3 fonts it speaks of match the three in storedPage().
    new FlowMessageBar(QStringLiteral("Upload font \"Inter\" failed: TimeoutException: no reply to "
                                      "/assets/fonts/nor/write; the device now lists 3 fonts"),
                       FlowTone::failed, 60000, root);
    return root;
});

// The page while its listing loads: the spinner where "Refresh" was.
VELTO_GALLERY_ENTRY("files_page_loading", 1100, 360, [] {
    auto* root = new Backdrop;
    // A link that reaches no device: the usage poll waits for its quiet
    // time, long enough for the picture.
    (new SharedObjects(root))->provide<Network>(new Network(root));
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    AssetFilesPage* page = storedPage();
    l->addWidget(page);
    // Activation comes last, once the page is under the root that also carries the shared network,
    // so what it looks up through its parents is already there.
    page->setActive(true);
    return root;
});

// The 18 px spinner over one cycle: as it is drawn, and magnified eight
// times without smoothing, so that its pixels show.
VELTO_GALLERY_ENTRY("files_spinner_18px_cycle", 560, 150, [] {
    class Strip : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
            const qreal progress[] = {0.0, 0.264, 0.5, 0.8, 0.9};
            // The mark is 0.6 times as high as it is wide: 18 px gives 18 x 10.8.
            const QSizeF box(AssetFilesPage::kSpinnerSize, AssetFilesPage::kSpinnerSize * 0.6);
            const qreal dpr = p.device()->devicePixelRatioF();
            int x = 12;
            for (qreal t : progress) {
                // The box is turned into device pixels, and one pixel is added each way so that
                // rounding and soft edges aren't cut off. At a ratio of 1, 18 x 10.8 becomes 19 x
                // 12; at 2 it becomes 37 x 23.
                QImage one((box * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
                // Set before painting, so the mark is drawn in logical units and the image later
                // appears at its logical size.
                one.setDevicePixelRatio(dpr);
                // A new QImage holds undefined pixels until it is filled.
                one.fill(Qt::transparent);
                {
                    // The inner scope ends this painter before the image is drawn below.
                    QPainter op(&one);
                    VeMarkPainter(t).paint(op, box);
                }
                p.drawImage(QPointF(x, 10), one);
                // The changed render hint stays within this pair and doesn't reach the next small
                // picture.
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.drawImage(QRectF(x, 32, box.width() * 5, box.height() * 5).toAlignedRect(), one);
                p.restore();
                // At 18 px the enlarged copy is 90 wide, so a step of 108 leaves a gap of 18. The
                // fifth starts at 444 and ends at 534, inside the 560 of the strip.
                x += 108;
            }
        }
    };
    return new Strip;
});

} // namespace gallery_files
