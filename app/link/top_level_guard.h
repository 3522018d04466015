#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace velto {

// Runs the start-up body with the top-level guard in place: from then on
// anything the application's work throws is printed as
// "Uncaught zone error: <error>" with the stack trace, and the program runs on.
void runGuarded(const std::function<void()>& body);

// Platform errors are printed as "Uncaught platform error: <error>" and
// reported as handled.
void installGlobalErrorHooks();

// Starts `task` without waiting for it; whatever it throws goes to the guard.
void spawn(QCoro::Task<> task);

// A failure the work that met it leaves to the guard, printed as the guard
// prints what it catches: "Uncaught zone error: <error>" with the stack.
void reportUnhandled(const QString& error);

} // namespace velto
