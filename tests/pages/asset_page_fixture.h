/*
 * Lets a test carry out one action of the page in a single call. start() fills the simulated flash
 * and shows the window; run() then starts the action's task and drives the link until the task is
 * done, calling back at each poll so that a dialog opened on the way can be answered. answer(),
 * confirm() and typeName() build those callbacks, while toast(), file() and readFile() tell what
 * the action left behind. start() has to come before the first run(), and a scripted file dialog
 * answer before the action that uses it.
 */
#pragma once

// The Files page's test fixture: the device with a store of two fonts, two
// sprites and two presets, a window whose root provides the link, the page
// inside it, scripted file dialogs and answers for the page's own dialogs.
#include "app/controls/common/app_button.h"
#include "app/controls/common/ve_spinner.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/link/osc_registry.h"
#include "app/link/shared_objects.h"
#include "app/pages/asset_dialogs.h"
#include "app/storage/asset_files_device.h"
#include "app/pages/asset_files_page.h"
#include "app/pages/asset_files_table.h"
#include "app/storage/flow_dialogs.h"
#include "app/storage/font_store.h"
#include "app/storage/sprite_convert.h"
#include "app/storage/sprite_store.h"
#include "app/pages/storage_usage_view.h"
#include "app/shell/page_destinations.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/flash_link.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_sprites.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace velto::test {

// The header is 12 bytes with a table count of 1 in bytes 4 and 5, followed by one 16-byte table
// record tagged "glyf". The filler starts at byte 28, so fakeTtf(3000) has 2972 bytes of 'q', and
// a size below 28 still gives 28 bytes.
inline QByteArray fakeTtf(int size)
{
    QByteArray b(12, '\0');
    b[5] = 1;
    b += QByteArray("glyf") + QByteArray(12, '\0');
    return b + QByteArray(size - b.size(), 'q');
}

// Red, then blue, each at full opacity.
inline SpriteAsset twoColourSprite(const QString& name)
{
    // 20 x 2 makes 40 pixels, so the first row is red and the second blue. The length 4 is spelled
    // out because the literals contain zero bytes, at which a plain C string would end.
    QByteArray rgba;
    for (int i = 0; i < 40; ++i)
        rgba += i < 20 ? QByteArray("\xff\x00\x00\xff", 4) : QByteArray("\x00\x00\xff\xff", 4);
    return *convertSprite(name, 20, 2, rgba);
}

inline AssetFile row(AssetType t, const QString& name, qint64 size, int index, const QString& details)
{
    return {t, name, size, index, details};
}

inline QStringList namesOf(const QList<AssetFile>& files)
{
    QStringList out;
    for (const AssetFile& f : files)
        out << f.name;
    return out;
}

// The device with a store of two fonts, two sprites and two presets; a
// window whose root provides the link; the page inside it.
struct PageFixture {
    // The order of the members matters: the handlers below are installed on link.sim and
    // link.flash, so the link is made first. It also goes last, after the window and the page that
    // hold a pointer to its network.
    FlashLink link;
    sim::SimAssets* assets = sim::installAssetHandlers(link.sim, link.flash);
    sim::SimSprites* sprites = sim::installSpriteHandlers(link.sim, link.flash);
    QWidget window;
    QPointer<AssetFilesPage> page;
    FakeFileDialogs dialogs;
    QTemporaryDir dir;
    QByteArray interTtf = fakeTtf(3000);
    QByteArray monoTtf = fakeTtf(1200);

    // The page made directly, or by the shell's destination and laid out
    // in the window as the shell lays out its pages.
    enum class Made { directly, byTheShell };

    explicit PageFixture(Made made = Made::directly)
    {
        auto* shared = new SharedObjects(&window);
        shared->provide<Network>(&link.network);
        if (made == Made::byTheShell) {
            page = qobject_cast<AssetFilesPage*>(pageDestinations().at(kFilesIndex).makePage(&window));
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(page);
        } else {
            page = new AssetFilesPage(false, &window);
            page->resize(1100, 800);
        }
        window.resize(1100, 800);
    }

    bool start()
    {
        if (!link.connect())
            return false;
        // The fonts are appended to the first 16 bytes already in flash, one after the other, so
        // "Inter" gets index 0 and "Mono" index 1.
        QByteArray fonts = link.flash->bytes(0, 16);
        fonts = FontStore::appendFont(fonts, "Inter", "Semi Bold", interTtf).value();
        fonts = FontStore::appendFont(fonts, "Mono", "Regular", monoTtf).value();
        link.flash->setBytes(0, fonts);
        sprites->seed(SpriteStore::buildBlob({twoColourSprite("logo"), twoColourSprite("Arrow")}).value());
        assets->putPreset(3, "Show", "/", 5000);
        assets->putPreset(25, "Card", "/send/1/shape", 300);
        window.show();
        return true;
    }

    // whileRunning is called at every poll, many times in one run, so it must bear being called
    // again after its work is done. The result is false when the drive gives up before the task
    // ends as well as when the task fails.
    template <class T>
    bool run(QCoro::Task<T> task, const std::function<void()>& whileRunning = {})
    {
        auto outcome = link.start(std::move(task));
        const bool ok = link.drive([&] {
            if (whileRunning)
                whileRunning();
            return outcome->done;
        });
        // Dialogs closed with deleteLater() would otherwise still be found as children of the
        // window after the run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok && outcome->succeeded();
    }
    bool refresh() { return run(page->refresh()); }

    // Answers the next dialog of type D as it appears.
    template <class D>
    std::function<void()> answer(std::function<void(D*)> act)
    {
        // The flag is shared, so copies of the returned function answer one dialog between them.
        // It is set before act runs, since a click in there may process events and come back here.
        // A second dialog of the same type needs an answer() of its own.
        auto done = std::make_shared<bool>(false);
        return [this, act, done] {
            if (*done)
                return;
            for (D* d : window.findChildren<D*>()) {
                if (d->isVisible()) {
                    *done = true;
                    act(d);
                    return;
                }
            }
        };
    }
    std::function<void()> confirm(bool ok, QString* question = nullptr)
    {
        // The question is read before the click, which may close the dialog. The string pointed to
        // has to live until the run is over.
        return answer<AssetConfirmDialog>([ok, question](AssetConfirmDialog* d) {
            if (question)
                *question = d->question();
            (ok ? d->okButton() : d->cancelButton())->click();
        });
    }
    std::function<void()> typeName(const QString& text, QString* shownTitle = nullptr, QString* initial = nullptr)
    {
        return answer<AssetNameDialog>([text, shownTitle, initial](AssetNameDialog* d) {
            if (shownTitle)
                *shownTitle = d->windowTitle();
            if (initial)
                *initial = d->field()->text();
            d->field()->setText(text);
            d->okButton()->click();
        });
    }

    // An empty string stands for a missing host as well as for no bar being shown.
    QString toast() const
    {
        BottomBarHost* host = BottomBarHost::of(page);
        return host && host->currentBar() ? host->currentBar()->message() : QString();
    }
    std::optional<AssetFile> file(AssetType t, const QString& name) const
    {
        for (const AssetFile& f : page->files()) {
            if (f.type == t && f.name == name)
                return f;
        }
        return std::nullopt;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    }
};

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace velto::test
