#pragma once

// The "Files" destination: how the device's flash is used ("Storage") and
// every font, sprite and preset stored on it ("Files"), with upload,
// download, rename, delete, load and save. All device work goes through the
// flash client, the stores and the upload flows; failures of a listing
// show as "load failed: …", those of an action go to the top-level guard.
#include "app/storage/asset_files.h"
#include "app/storage/nor_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace velto {

class AppButton;
class AssetFilesTable;
class LabeledCard;
class StorageUsageView;
class VeSpinner;

class AssetFilesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToastMs = 3000;
    // The spinner that stands for "Refresh" while the list loads.
    static constexpr qreal kSpinnerSize = 18;

    explicit AssetFilesPage(bool active = false, QWidget* parent = nullptr);
    ~AssetFilesPage() override;

    // True while the page is the selected destination; turning true refreshes.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    const QList<AssetFile>& files() const { return m_files; }
    const QList<RegionUsage>& regions() const { return m_regions; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_error; }
    // The rows as shown, sorted.
    QList<AssetFile> sortedFiles() const;
    AssetColumn sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    // Shows a listing as a refresh would, without asking the device.
    void setListing(QList<AssetFile> files, QList<RegionUsage> regions, std::optional<QString> error = std::nullopt);
    // A tap on a column title: the same column reverses, another sorts ascending.
    void sortBy(AssetColumn column);

    // The page's steps, as its buttons run them. A refresh asked for while
    // one runs does nothing.
    QCoro::Task<> refresh();
    // The refresh after a change: one under way, which may have read the
    // device before the change, runs once more when it ends.
    QCoro::Task<> refreshAfterChange();
    QCoro::Task<> uploadFont();
    QCoro::Task<> uploadSprite();
    QCoro::Task<> uploadPreset();
    QCoro::Task<> saveSystemPreset();
    QCoro::Task<> download(AssetFile file);
    QCoro::Task<> rename(AssetFile file);
    QCoro::Task<> remove(AssetFile file);
    QCoro::Task<> loadPreset(AssetFile file);

    // A flash client on the link of this page's root.
    NorClient nor() const;
    // A message bar for 3 s while the page is there.
    void toast(const QString& text);

    StorageUsageView* usageView() const { return m_usage; }
    AssetFilesTable* table() const { return m_table; }
    QLabel* errorLabel() const { return m_errorLabel; }
    AppButton* headerButton(const QString& label) const;
    VeSpinner* spinner() const { return m_spinner; }

signals:
    // A refresh ended, however it ended.
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();
    void startRefresh();
    void runAction(QCoro::Task<> task);
    // After a failed change: told, the list read again (the device may have
    // changed all the same), and the failure passed on.
    QCoro::Task<> afterFailedChange(QString what, RequestFailure failure);

    bool m_active;
    bool m_refreshedOnce = false;
    bool m_loading = false;
    bool m_refreshAgain = false;
    QList<AssetFile> m_files;
    QList<RegionUsage> m_regions;
    std::optional<QString> m_error;
    AssetColumn m_sortColumn = AssetColumn::name;
    bool m_ascending = true;

    StorageUsageView* m_usage;
    AssetFilesTable* m_table;
    QLabel* m_errorLabel;
    QStackedWidget* m_body;
    QStackedWidget* m_refreshSlot;
    VeSpinner* m_spinner;
    QList<AppButton*> m_headerButtons;
};

} // namespace velto
