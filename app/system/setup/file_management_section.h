#pragma once

// The body of the Setup page's "Configuration" card: save every known device
// parameter to a configuration file, load one back into the application, and
// restore the device to its defaults.
#include "app/link/device_addresses.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace velto {

class CardBody;
class OscBinding;

class FileManagementSection : public QWidget {
    Q_OBJECT
public:
    explicit FileManagementSection(QWidget* parent = nullptr);
    ~FileManagementSection() override;

    // The last configuration file saved or loaded; empty before the first.
    const QString& rememberedPath() const { return m_rememberedPath; }

    // The three actions as the buttons start them. Each completes when it
    // has ended; a second one may start while the first runs.
    QCoro::Task<> save();
    QCoro::Task<> load();
    QCoro::Task<> reset();

    // The name an alert shows for a path: its last non-empty part, "\" and
    // "/" both counting as separators; "configuration" when there is none.
    static QString displayNameForPath(const QString& path);
    // Empty after trimming, exactly "/", or beginning with "//".
    static bool isClearlyBadPath(const QString& path);
    // Where a configuration goes when the platform has no save dialog: the
    // first existing one of HOME/Documents, HOME/tmp, HOME/Library/Caches,
    // HOME (when HOME is set and not empty), and the temporary folder.
    static std::optional<QString> fallbackWritableDirectory();
    static std::optional<QString> fallbackSavePath();

    static inline const QString kSuggestedName = QStringLiteral("default.config");
    static inline const QString& kResetAddress = configAddresses::kReset;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    struct PathChoice;
    QCoro::Task<PathChoice> promptSavePath();
    // The path chosen, or nothing when the user cancelled or the dialog
    // failed (reported as a failed save).
    QCoro::Task<std::optional<QString>> chooseSavePath();
    void saved(const QString& path);
    void saveFailed(const QString& error);
    void relayout();

    QString m_rememberedPath;
    CardBody* m_body = nullptr;
    QWidget* m_row = nullptr;
    QWidget* m_save = nullptr;
    QWidget* m_load = nullptr;
    QWidget* m_restore = nullptr;
    OscBinding* m_resetBinding = nullptr;
};

} // namespace velto
