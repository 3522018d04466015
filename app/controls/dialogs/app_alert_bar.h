#pragma once

// The transient alert: a short message in a floating bar at the bottom of the
// window that goes away by itself. A newer alert replaces the one on screen
// at once; alerts never queue. The window's BottomBarHost shows the bars.
#include <QString>
#include <QWidget>

namespace velto {

enum class AppAlertTone { success, error };

// How long a bar of the tone stays on screen: 2.6 s or 4.2 s.
int appAlertDurationMs(AppAlertTone tone);

// Shows `message` above everything in `context`'s window and returns at once.
// Without a window (a null context) nothing is shown.
void showAppAlert(QWidget* context, const QString& message, AppAlertTone tone = AppAlertTone::success);

// The floating bar, for the alerts and the cards' message bars alike.
class AppAlertBar : public QWidget {
    Q_OBJECT
public:
    // Around the box, room for its shadow; the bar widget covers both.
    static constexpr int kShadow = 8;

    AppAlertBar(const QString& message, AppAlertTone tone, QWidget* parent);

    const QString& message() const { return m_message; }
    AppAlertTone tone() const { return m_tone; }
    // The message as painted: at most three lines, the third ending with an
    // ellipsis when the text is longer.
    QStringList visibleLines() const;

    // The bar's height for the given width.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList layoutLines(int textWidth) const;
    int textWidthFor(int barWidth) const;

    QString m_message;
    AppAlertTone m_tone;
};

} // namespace velto
