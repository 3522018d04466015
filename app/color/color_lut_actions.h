#pragma once

// The small actions in the header of a send page's "Color" card: export
// the page as a .cube file (every send), import a .cube as the device's 3D
// LUT (send 1), and the chip of the active imported LUT, whose tap clears
// it (send 1).
#include "app/controls/common/palette.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velto {

class NorClient;

class ColorLutActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToastMs = 3000;
    static constexpr int kIconSize = 15;
    static constexpr int kButtonSide = 32;
    static inline const QColor kIconColor{QColor::fromRgba(palette::kDimText)};
    static inline const QColor kChipColor{0xC9, 0xB0, 0x66};

    explicit ColorLutActions(int sendNumber, QWidget* parent = nullptr);

    int sendNumber() const { return m_send; }
    // "/send/<n>/color".
    const QString& base() const { return m_base; }
    const std::optional<QString>& activeLut() const { return m_active; }
    // An export or import is running; presses of either are ignored.
    bool isBusy() const { return m_busy; }

    QWidget* chip() const { return m_chip; }
    QWidget* exportButton() const { return m_export; }
    // Null on sends 2 and 3.
    QWidget* importButton() const { return m_import; }

    void exportPage();
    void importCube();
    void clearLut();
    // Asks the device for its active LUT (send 1 only).
    void pollStatus();
    // Shows the chip of `name`, or none; what a status reply does.
    void setActiveLut(std::optional<QString> name);

signals:
    // Each transient message, as it is shown.
    void toastShown(const QString& text);
    // An export, import or status poll came to its end.
    void actionFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Busy;

    [[nodiscard]] NorClient nor() const;
    void toast(const QString& text, bool failure = false);

    static QCoro::Task<> runExport(QPointer<ColorLutActions> self);
    static QCoro::Task<> runImport(QPointer<ColorLutActions> self);
    static QCoro::Task<> runPoll(QPointer<ColorLutActions> self);

    int m_send;
    QString m_base;
    std::optional<QString> m_active;
    bool m_busy = false;
    bool m_polledOnce = false;
    QWidget* m_chip = nullptr;
    QWidget* m_export = nullptr;
    QWidget* m_import = nullptr;
};

} // namespace velto
