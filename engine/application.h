#pragma once

#include <QApplication>

namespace velto::engine {

// The event loop the engine runs on. Nothing thrown by a receiver crosses
// back into Qt: it is reported as a zone error and the loop carries on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace velto::engine
