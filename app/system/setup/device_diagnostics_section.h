#pragma once

#include "app/formats/osc_types.h"
#include "app/link/connection_watch.h"
#include "app/link/osc_subscription.h"
#include "app/formats/diagnostics_text.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QTimer;

namespace velto {

class AppButton;
class DiagnosticsTextView;
class LabeledCard;
class Network;
class NetworkClock;
class NetworkTimer;

// The "Diagnostics" card: the text the device composes, in numbered chunks
// that arrive in any order, shown with its ANSI colours as plain text. It
// asks every 10 s, on connecting and when its page is selected, but only
// while the page is the selected one and the link is up.
class DeviceDiagnosticsSection : public QWidget {
    Q_OBJECT
public:
    inline static const QString kAddress = QStringLiteral("/device/shell_info");
    inline static const QString kWaiting = QStringLiteral("Waiting for device\u2026");
    static constexpr int kPollMs = 10000;
    // A device that sends completed batches back to back gets its text
    // shown at most this often; the newest complete one wins.
    static constexpr int kMinShowGapMs = 250;
    // A text is made ready for the view this many characters a turn.
    static constexpr qsizetype kBuildStepChars = 64 * 1024;

    explicit DeviceDiagnosticsSection(bool active = false, QWidget* parent = nullptr);
    ~DeviceDiagnosticsSection() override;

    bool active() const { return m_active; }
    // The page's flag; turning it on asks at once.
    void setActive(bool active);
    // The last complete text, escape sequences and all.
    const QString& text() const { return m_text; }
    const diag::ChunkAssembler& assembler() const { return m_chunks; }
    DiagnosticsTextView* view() const { return m_view; }
    QLabel* waitingLabel() const { return m_waiting; }
    AppButton* copyButton() const { return m_copy; }
    LabeledCard* card() const { return m_card; }

    void copy();
    // The poll's clock; tests pass a fake one.
    void setClock(std::shared_ptr<NetworkClock> clock);

protected:
    bool event(QEvent* event) override;

private:
    void request();
    void onShellInfo(const OscArgs& args);
    void onConnected();
    void scheduleShow();
    void showCompleted();
    void showText(diag::StyledText styled);

    bool m_active;
    QString m_text;
    diag::ChunkAssembler m_chunks;
    std::shared_ptr<NetworkClock> m_clock;
    std::unique_ptr<NetworkTimer> m_poll;
    // The last batch that was complete and is not shown yet; its texts are
    // shared with the assembler's, so keeping it costs no copy.
    diag::ChunkAssembler::Batch m_completed;
    // The batch being made ready for the view, a step each turn.
    std::unique_ptr<diag::StyledTextBuilder> m_building;
    QTimer* m_showTimer;
    QElapsedTimer m_sinceShown;
    LabeledCard* m_card;
    QWidget* m_area;
    DiagnosticsTextView* m_view;
    QLabel* m_waiting;
    AppButton* m_copy;
    ConnectionWatch m_network;
    // Last, so that it goes before the members its listener uses.
    OscSubscription m_shellInfo;
};

} // namespace velto
