// The Setup page's firmware card: idle with the device's version, uploading
// with the file name over its bar, and failed with its error dialog.
#include "tools/gallery/gallery.h"

#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/system/firmware/firmware_message_dialog.h"
#include "app/system/firmware/firmware_progress_bar.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/firmware/firmware_update_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_firmware {

namespace {

using namespace velto;

// Holds a card on a dark ground, in a horizontal row that an entry can extend through row() to put
// a dialog beside the card.
class Page : public GridProvider {
public:
    explicit Page(QWidget* content)
    {
        // The tokens are fixed for a width of 1200, whatever the picture's own width, so the card
        // has the same proportions in the 428 and 880 wide scenes.
        setTokens(GridTokens(1200));
        auto* inner = new QWidget;
        auto* l = new QHBoxLayout(inner);
        l->setContentsMargins(24, 24, 24, 24);
        l->setSpacing(24);
        l->addWidget(content, 0, Qt::AlignTop);
        setChild(inner);
    }
    // The cast relies on the constructor giving the child a QHBoxLayout; change the layout there
    // and this must change too.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(child()->layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

FirmwareUpdateSection* card(const QString& version)
{
    // The version goes out before the section exists, so the section has to find it in the
    // registry. The registry is shared by the whole process and keeps the value after this
    // picture.
    OscRegistry::instance().registerAddress(FirmwareUpdateSection::kVersionAddress).dispatch({version});
    auto* section = new FirmwareUpdateSection;
    // With the page's margins of 24 on each side, 380 x 170 fills a picture of 428 x 218 exactly.
    section->setFixedSize(380, 170);
    // No device is linked here, so the button is enabled by hand.
    section->view()->setButtonEnabled(true);
    return section;
}

} // namespace

VELTO_GALLERY_ENTRY("firmware_update_idle", 428, 218, [] { return new Page(card(QStringLiteral("1.4.2"))); });

VELTO_GALLERY_ENTRY("firmware_update_uploading", 428, 218, [] {
    FirmwareUpdateSection* section = card(QStringLiteral("1.4.2"));
    FirmwareUpdateView* view = section->view();
    // The view is put into its state directly; no upload runs, so nothing moves the bar on from
    // 0.62.
    view->setStage(FirmwareStage::uploading);
    view->setFileName(QStringLiteral("velto-firmware-1.5.0-signed-release-candidate.bin"));
    view->progressBar()->setFraction(0.62, false);
    return new Page(section);
});

VELTO_GALLERY_ENTRY("firmware_update_failed", 880, 218, [] {
    FirmwareUpdateSection* section = card(QStringLiteral("1.4.2"));
    auto* page = new Page(section);
    auto* dialog = new FirmwareMessageDialog(FirmwareMessageDialog::kErrorTitle,
                                             QStringLiteral("Chunk 3 not acknowledged: Chunk 3 failed (status=4)"));
    // As a plain widget the dialog can take its place in the row instead of opening as a window.
    dialog->setWindowFlags(Qt::Widget);
    page->row()->addWidget(dialog, 0, Qt::AlignTop);
    // The stretch takes the spare width, so the dialog isn't pulled wide. Of 880 px, the margins,
    // the card and one gap use 452, which leaves 428 for both.
    page->row()->addStretch(1);
    return page;
});

VELTO_GALLERY_ENTRY("firmware_update_disconnected", 428, 218, [] {
    // No device yet: no version, and the button waits for the link.
    OscRegistry::instance().registerAddress(FirmwareUpdateSection::kVersionAddress).dispatch({QString()});
    // Built without card(), which would send a version and enable the button; here the button
    // stays as the section sets it.
    auto* section = new FirmwareUpdateSection;
    section->setFixedSize(380, 170);
    return new Page(section);
});

} // namespace gallery_firmware
