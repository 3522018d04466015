#pragma once

// The program's window as its entry builds it (the analog format seeded,
// MyApp under the root, shown at a given size), over a real link to the
// in-process simulator, with the device's values arriving after it is shown.
#include "app/shell/my_home_page.h"
#include "app/shell/my_app.h"
#include "app/system/format/video_format_selection_section.h"
#include "tests/support/simulated_device.h"

#include <QTest>

namespace velto::test {

struct SeededShell {
    SimulatedDevice device;
    MyApp* app = nullptr;
    MyHomePage* home = nullptr;

    [[nodiscard]] bool open(QSize size)
    {
        seedAnalogFormatDefaults();
        app = new MyApp(&device.root);
        device.root.setContent(app);
        home = app->findChild<MyHomePage*>();
        device.root.resize(size);
        device.root.show();
        if (!home || !QTest::qWaitForWindowExposed(&device.root))
            return false;
        return device.connect(false);
    }

    // Shows the page of destination `index` and lets it lay out.
    QWidget* show(int index)
    {
        home->select(index);
        QCoreApplication::processEvents();
        return home->page(index);
    }
};

} // namespace velto::test
