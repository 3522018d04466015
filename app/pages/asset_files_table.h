#pragma once

// The "Files" card's table: "Name", "Type", "Size", "Details" and the row
// buttons. "Name", "Type" and "Size" sort; the page keeps the order.
#include "app/storage/asset_files.h"

#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;

namespace velto {

class AppButton;

enum class AssetAction { load, rename, download, remove };

class AssetFilesTable : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kDeleteAccent = 0xFFD0605F;

    explicit AssetFilesTable(QWidget* parent = nullptr);

    // The rows in the order shown, and the column the order follows.
    void setRows(const QList<AssetFile>& rows, AssetColumn column, bool ascending);
    const QList<AssetFile>& rows() const { return m_rows; }

    std::function<void(AssetColumn)> onSort;
    std::function<void(AssetAction, const AssetFile&)> onAction;

    // The header cell of a sortable column, and a row's button (null where
    // the row has none: "Load onto device" is for presets only).
    QWidget* headerCell(AssetColumn column) const;
    AppButton* rowButton(int row, AssetAction action) const;

private:
    void rebuild(AssetColumn column, bool ascending);

    QGridLayout* m_grid;
    QList<AssetFile> m_rows;
    QList<QWidget*> m_headers;
    QList<QList<AppButton*>> m_buttons;
};

} // namespace velto
