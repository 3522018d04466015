#pragma once

// The "Network address" field at the head of the navigation rail: the user
// types an endpoint or picks a found device or a recent endpoint, and the
// link connects to it. While a device is connected it shows its label.
#include "app/link/discovery_decision.h"
#include "app/link/discovery_recents.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace velto {

class BusyIndicator;
class TapButton;
class Network;
class VeltoDiscovery;

// The drop-down's rows: every found device, then the recent endpoints whose
// text contains the typed text, ignoring case. Nothing is removed twice.
QStringList connectionSuggestions(const QList<NetworkAddress>& devices, const QStringList& recents, const QString& typed);

class NetworkConnectionSection : public QWidget {
    Q_OBJECT
public:
    // Shows `message` in the "Error" dialog and completes once it is closed.
    using ErrorPresenter = std::function<QCoro::Task<>(QWidget* parent, QString message)>;

    explicit NetworkConnectionSection(QWidget* parent = nullptr);
    ~NetworkConnectionSection() override;

    // Follows these instead of the ones of the root above it.
    void bindTo(Network* network, VeltoDiscovery* discovery);
    void setErrorPresenter(ErrorPresenter presenter) { m_presentError = std::move(presenter); }

    QString text() const;
    QLineEdit* lineEdit() const { return m_edit; }
    QStringList recents() const { return m_recents; }
    QStringList suggestions() const;
    // The link's current attempt is the user's, bound, and waits for the
    // device's first "/ack". An attempt the program starts itself ends it.
    bool showsBusy() const;

    // Connects to `text`, as Enter does when the link is not waiting for
    // the user's device and as choosing a suggestion does at any time.
    QCoro::Task<> connectTo(QString text);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void follow(Network* network, VeltoDiscovery* discovery);
    void lookUpSurroundings();
    void syncFromConnection();
    void refresh();
    void updateSuggestions();
    // Opens the drop-down with no row chosen, or closes it when it has none.
    void openSuggestions();
    void takeSuggestion(const QString& chosen);
    void submit();

    QCoro::Task<> showError(QString message);

    QLineEdit* m_edit;
    TapButton* m_rescan;
    BusyIndicator* m_busy;
    QCompleter* m_completer;
    QStringListModel* m_model;
    QStringList m_recents;
    // A row of the open drop-down was reached with the keys; Enter takes it.
    bool m_rowPicked = false;
    QPointer<Network> m_network;
    QPointer<VeltoDiscovery> m_discovery;
    bool m_boundExplicitly = false;
    // The link's attempt that a user started last.
    quint64 m_userAttempt = 0;
    ErrorPresenter m_presentError;
};

// The modal "Error" dialog with its one "OK" button.
QCoro::Task<> showErrorDialog(QWidget* parent, QString message);

} // namespace velto
