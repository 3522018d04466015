#include "app/shell/main.h"

#include "app/controls/text/bundled_fonts.h"
#include "app/shell/app_root.h"
#include "app/shell/first_frame_exit.h"
#include "app/shell/my_app.h"
#include "app/link/debug_log.h"
#include "app/link/network.h"
#include "app/link/top_level_guard.h"
#include "app/system/format/video_format_selection_section.h"
#include "engine/engine.h"

#include <QApplication>

namespace velto {

void appMain()
{
    runGuarded([] {
        auto* engine = engine::Engine::current();
        // Not awaited: the title arrives whenever the plugin gets to it.
        if (engine)
            engine->appChannel(kWindowSizeChannel).invokeMethod(QStringLiteral("setWindowTitle"), kWindowTitle);
        installGlobalErrorHooks();
        seedAnalogFormatDefaults();

        // The link lives as long as the process; the root does not own it.
        // One clock serves the link, the console and every control below
        // the root.
        const std::shared_ptr<NetworkClock> clock = systemNetworkClock();
        auto* network = new Network(NetworkServices{clock, {}, {}}, qApp);
        setDebugLogClock(clock);
        registerBundledFonts();
        applyAppTheme();
        auto* root = new AppRoot(network, nullptr, clock);
        root->setContent(new MyApp(root));
        exitAfterFirstFrameIfAsked(root);
        if (engine && engine->createView(QSize(1200, 800)))
            engine->view()->setRoot(root);
        else
            root->show();
    });
}

} // namespace velto
