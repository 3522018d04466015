/*
 * Pairs each navigation entry with a factory for its page, and passes the shown-or-hidden flag on
 * to the pages that have one. The table holds factories, not widgets, so a page comes into being
 * when a caller runs makePage with a parent. setPageActive works out the page's class at run time
 * and needs no index into the table.
 */
#include "app/shell/page_destinations.h"

#include "app/link/osc_log_records.h"
#include "app/pages/osc_log_table.h"
#include "app/controls/layout/placeholder_page.h"
#include "app/pages/send_page.h"
#include "app/pages/mixer_page.h"
#include "app/pages/return_page.h"
#include "app/pages/setup_page.h"
#include "app/pages/system_page.h"
#include "app/pages/asset_files_page.h"

namespace velto {
namespace {

const QColor kSendColour(0xC9, 0xB0, 0x66);
const QColor kReturnColour(0x83, 0xA6, 0xC9);

// A page whose active flag is kept until it has its own use for it.
class ActivePlaceholderPage : public PlaceholderPage {
public:
    using PlaceholderPage::PlaceholderPage;
    bool active = false;
};

} // namespace

const std::vector<PageDestination>& pageDestinations()
{
    // Built on the first call and shared by later ones. Row order matters: Setup, Files and OSC
    // Log sit at 6, 7 and 8, counted from 0, and kSetupIndex, kFilesIndex and kOscLogIndex must
    // move with them.
    static const std::vector<PageDestination> all = {
        {QStringLiteral("System"), Icon::chip, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new SystemPage(parent); }},
        {QStringLiteral("Send 1"), Icon::outputArrow, kSendColour,
         [](QWidget* parent) -> QWidget* { return new SendPage(1, parent); }},
        {QStringLiteral("Send 2"), Icon::outputArrow, kSendColour,
         [](QWidget* parent) -> QWidget* { return new SendPage(2, parent); }},
        {QStringLiteral("Send 3"), Icon::outputArrow, kSendColour,
         [](QWidget* parent) -> QWidget* { return new SendPage(3, parent); }},
        {QStringLiteral("Mixer"), Icon::tuningSliders, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new MixerPage(parent); }},
        {QStringLiteral("Return"), Icon::inputArrow, kReturnColour,
         [](QWidget* parent) -> QWidget* { return new ReturnPage(parent); }},
        {QStringLiteral("Setup"), Icon::gear, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new SetupPage(parent); }},
        {QStringLiteral("Files"), Icon::openFolder, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new AssetFilesPage(false, parent); }},
        {QStringLiteral("OSC Log"), Icon::list, std::nullopt,
         // The row download action does nothing here.
         [](QWidget* parent) -> QWidget* { return new OscLogTable(oscLogKey(), [](const QByteArray&) {}, parent); }},
    };
    return all;
}

void setPageActive(QWidget* page, bool active)
{
    // A page of another class, or a null pointer, matches no branch and is left alone. The last
    // test is a dynamic_cast because ActivePlaceholderPage has no Q_OBJECT of its own for
    // qobject_cast to recognise.
    if (auto* setup = qobject_cast<SetupPage*>(page))
        setup->setActive(active);
    else if (auto* log = qobject_cast<OscLogTable*>(page))
        log->setActive(active);
    else if (auto* files = qobject_cast<AssetFilesPage*>(page))
        files->setActive(active);
    else if (auto* placeholder = dynamic_cast<ActivePlaceholderPage*>(page))
        placeholder->active = active;
}

} // namespace velto
