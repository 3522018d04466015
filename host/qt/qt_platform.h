#pragma once

#include "host/platform.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velto::host {

// The platform layer on Qt, so that the host logic runs on Linux: a window is
// a top-level QWidget, and Qt's events become the messages the logic knows.
// Sizes are Qt's own device-independent pixels, and a window's DPI is its
// screen's logical DPI, the same measure the engine gives for a monitor, so
// that Qt's own high-DPI scaling is not applied twice.
class QtPlatform : public QObject, public Platform {
    Q_OBJECT
public:
    QtPlatform();
    ~QtPlatform() override;

    bool attachParentConsole() override;
    bool isDebuggerPresent() override;
    bool allocateConsole() override;
    bool isStreamConnected(Stream stream) override;
    bool reopenOnConsole(Stream stream) override;
    void duplicateStandardOutput(Stream stream) override;
    void syncWithStdio() override;

    void initializeCom() override {}
    void uninitializeCom() override {}

    std::optional<std::vector<std::u16string>> commandLineArguments() override;
    std::optional<std::string> wideToUtf8(std::u16string_view text) override;

    bool registerWindowClass(std::u16string_view className) override;
    void unregisterWindowClass(std::u16string_view className) override;
    MonitorId monitorFromPoint(Point point) override;
    WindowId createWindow(std::u16string_view className, std::u16string_view title, Point position, Size size,
                          Win32Window* creator) override;
    void destroyWindow(WindowId window) override;
    bool showWindow(WindowId window) override;
    bool isWindowVisible(WindowId window) override;
    void postMessage(WindowId window, std::uint32_t message) override;
    void postQuitMessage(int exitCode) override;
    std::intptr_t defaultProcedure(WindowId window, Message& message) override;
    int runMessageLoop() override;
    std::uint32_t registerMessage(std::u16string_view name) override;

    void setWindowOwner(WindowId window, Win32Window* owner) override;
    Win32Window* windowOwner(WindowId window) override;

    void enableNonClientDpiScaling(WindowId) override {}
    unsigned dpiForWindow(WindowId window) override;
    void resizeWindow(WindowId window, Size size) override;
    void setWindowRect(WindowId window, Rect rect) override;
    Rect clientRect(WindowId window) override;
    void moveWindow(WindowId window, Rect rect) override;
    void setParent(WindowId child, WindowId parent) override;
    void setFocus(WindowId window) override;

    std::optional<std::uint32_t> readAppsUseLightTheme() override;
    void setDarkTitleBar(WindowId, bool) override {}

    // The minimum size the window's handler asks for, as Qt applies it.
    static QSize minimumSizeOf(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::intptr_t deliver(WindowId window, Message message);
    void applyMinimumSize(WindowId window);
    void watchScreen(WindowId window);

    QHash<WindowId, Win32Window*> m_owners;
    QHash<WindowId, QPointer<QWidget>> m_topLevels;
    QHash<WindowId, unsigned> m_lastDpi;
    QHash<QString, std::uint32_t> m_messages;
    bool m_quitPosted = false;
    int m_exitCode = 0;
};

} // namespace velto::host
