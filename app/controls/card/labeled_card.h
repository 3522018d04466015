#pragma once

#include "app/controls/surfaces/neumorphic_surface.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velto {

class LabeledCardButton;
class OpticalLeftText;

struct LabeledCardOptions {
    QWidget* trailing = nullptr; // at the right end of the title line
    bool expand = false;         // the content takes all the height the card is given
    std::optional<QColor> borderColor = std::nullopt; // a 1-pixel outline just inside the edge
    std::optional<QColor> cardColor = std::nullopt;   // absent: palette::kCard
    // When set, the card offers presets of this address scope on the device.
    std::optional<QString> snapshotPath = std::nullopt;
    // Runs after a reset request was queued.
    std::function<void()> onReset = {};
};

// The titled raised card of every page: a large title at the top left, the
// optional preset buttons and trailing element at the right of the title
// line, and the content below. With a snapshot path, the card saves, loads
// and resets presets of its section on the device.
class LabeledCard : public NeumorphicCard {
    Q_OBJECT
public:
    LabeledCard(QString title, QWidget* child, LabeledCardOptions options = {}, QWidget* parent = nullptr);
    ~LabeledCard() override;

    const QString& title() const { return m_title; }
    const LabeledCardOptions& options() const { return m_options; }
    QWidget* content() const { return m_content; }
    OpticalLeftText* titleText() const { return m_titleText; }
    // The preset buttons; null without a snapshot path.
    LabeledCardButton* saveButton() const { return m_save; }
    LabeledCardButton* loadButton() const { return m_load; }
    LabeledCardButton* resetButton() const { return m_reset; }
    // The border overlay, or null without a border colour.
    QWidget* borderOverlay() const { return m_border; }

    // The scope of the card's presets: the snapshot path as it is when it
    // begins with "/", else "/" + the address segments above the card +
    // "/" + the path. "" without a snapshot path.
    QString resolveSnapPath() const;

    // The three preset actions, as the buttons start them. Each does nothing
    // without a snapshot path or while another action of this card runs.
    void savePreset();
    void loadPreset();
    void resetPreset();
    bool presetActionRunning() const { return m_busy; }

    // Tests only: every preset request waits this long for its reply
    // instead of 30 s.
    static void setPresetTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

signals:
    // A preset action ended, however it ended.
    void presetActionFinished();

protected:
    bool event(QEvent* event) override;

private:
    class Busy;

    void setBusy(bool busy);
    void applyTokens();

    // The actions, as tasks that outlive a card closed meanwhile: they check
    // the pointer after every wait and stop silently once it is null.
    static QCoro::Task<> runSave(QPointer<LabeledCard> card);
    static QCoro::Task<> runLoad(QPointer<LabeledCard> card);
    static QCoro::Task<> runReset(QPointer<LabeledCard> card);

    QString m_title;
    LabeledCardOptions m_options;
    QWidget* m_content;
    OpticalLeftText* m_titleText;
    LabeledCardButton* m_save = nullptr;
    LabeledCardButton* m_load = nullptr;
    LabeledCardButton* m_reset = nullptr;
    QWidget* m_border = nullptr;
    bool m_busy = false;
};

} // namespace velto
