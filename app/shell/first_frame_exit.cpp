#include "app/shell/first_frame_exit.h"

#include "app/shell/my_home_page.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace velto {
namespace {

class FirstFrameWatch final : public QObject {
public:
    explicit FirstFrameWatch(QWidget* root)
        : QObject(root)
        , m_root(root)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && m_root && widget->window() == m_root->window()) {
            qApp->removeEventFilter(this);
            // Queued, so the whole frame is painted and flushed first.
            QTimer::singleShot(0, qApp, [root = m_root] {
                std::fputs("first frame\n", stdout);
                std::fflush(stdout);
                // With every page built, as the program is right after its
                // first frame on screen.
                if (root)
                    if (auto* home = root->findChild<MyHomePage*>())
                        home->buildPages();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_root;
};

} // namespace

void exitAfterFirstFrameIfAsked(QWidget* root)
{
    if (root && qEnvironmentVariableIsSet(kExitAfterFirstFrameEnv))
        new FirstFrameWatch(root);
}

} // namespace velto
