/*
 * Lays out a list of files as a grid of child widgets and reports presses through two callbacks.
 * setRows stores the rows as given and rebuilds the whole grid; nothing here sorts, so a header
 * press only calls onSort, and the arrow moves when setRows is called again. Enum values double as
 * positions: a column's is its grid column and its place in m_headers, an action's its place in a
 * row's button list.
 */
#include "app/pages/asset_files_table.h"

#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/controls/common/palette.h"
#include "app/controls/common/tap_area.h"
#include "app/controls/layout/grid_tokens.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace velto {
namespace {

// Built on first use and shared by all tables, so sizes here do not follow the widget's own width.
const GridTokens& tableTokens()
{
    static const GridTokens t(1200);
    return t;
}

// The label has no parent: the layout it is added to provides one, and a caller that adds it
// nowhere must delete it.
QLabel* cellText(const QString& text, QRgb color, bool bold = false)
{
    auto* label = new QLabel(text);
    // Names come from the device: never rich text.
    label->setTextFormat(Qt::PlainText);
    TextStyle s = tableTokens().textLabel();
    s.color = QColor::fromRgba(color);
    QFont f = s.font();
    f.setBold(bold);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, s.color);
    label->setPalette(pal);
    return label;
}

// A header cell that sorts by its column when pressed.
class SortHeader : public QLabel {
public:
    SortHeader(const QString& text, std::function<void()> pressed)
    {
        new TapArea(this, std::move(pressed));
        setText(text);
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
    }
};

Icon typeIcon(AssetType t)
{
    switch (t) {
    case AssetType::font:
        return Icon::assetFont;
    case AssetType::sprite:
        return Icon::assetSprite;
    case AssetType::preset:
        return Icon::assetPreset;
    }
    return Icon::assetFont;
}

} // namespace

AssetFilesTable::AssetFilesTable(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    // With no rows yet, the rebuild below lays out the header alone, so headerCell finds its cells
    // before the first setRows.
    const qreal u = tableTokens().u();
    m_grid->setContentsMargins(int(u), int(0.75 * u), int(u), int(0.75 * u));
    m_grid->setHorizontalSpacing(int(1.5 * u));
    m_grid->setVerticalSpacing(int(0.5 * u));
    rebuild(AssetColumn::name, true);
}

void AssetFilesTable::setRows(const QList<AssetFile>& rows, AssetColumn column, bool ascending)
{
    // Stored first, because rebuild reads the rows from m_rows.
    m_rows = rows;
    rebuild(column, ascending);
}

QWidget* AssetFilesTable::headerCell(AssetColumn column) const
{
    // Gives null for a column that has no sortable header.
    return m_headers.value(int(column));
}

AppButton* AssetFilesTable::rowButton(int row, AssetAction action) const
{
    // A row out of range yields an empty list, whose value is null again, so a bad row and a
    // missing button look the same to the caller.
    return m_buttons.value(row).value(int(action));
}

void AssetFilesTable::rebuild(AssetColumn column, bool ascending)
{
    // takeAt hands the item over, and deleting an item does not delete its widget, so both are
    // dealt with here.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        // Not deleted at once: a header may be the one whose press led here.
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop; until then the old widget would show among the
            // new ones.
            w->hide();
            w->deleteLater();
        }
        if (QLayout* l = item->layout())
            l->deleteLater();
        delete item;
    }
    // These lists point at widgets that are about to be deleted, so they are emptied before being
    // filled again.
    m_headers.clear();
    m_buttons.clear();

    const QStringList titles{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size")};
    for (int c = 0; c < titles.size(); ++c) {
        const auto col = AssetColumn(c);
        // Sorting by size, descending, gives "Size ▼" and leaves the other titles bare.
        const QString arrow = col == column ? (ascending ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC")) : QString();
        // onSort is looked up at the press, so it may be set after the table is built.
        auto* h = new SortHeader(titles[c] + arrow, [this, col] {
            if (onSort)
                onSort(col);
        });
        // A throwaway label that lends its font and palette; it enters no layout, so it is deleted
        // by hand.
        QLabel* look = cellText(h->text(), palette::kSecondary, true);
        h->setFont(look->font());
        h->setPalette(look->palette());
        delete look;
        m_grid->addWidget(h, 0, c);
        m_headers << h;
    }
    // Not in m_headers, as this column does not sort.
    m_grid->addWidget(cellText(QStringLiteral("Details"), palette::kSecondary, true), 0, 3);

    const qreal u = tableTokens().u();
    for (int r = 0; r < m_rows.size(); ++r) {
        // A copy, which each button's callback copies again, so a button keeps acting on the file
        // it was made for even when m_rows is replaced.
        const AssetFile file = m_rows[r];
        auto* name = new QWidget;
        auto* nameRow = new QHBoxLayout(name);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(int(0.5 * u));
        auto* icon = new QLabel;
        icon->setPixmap(drawnIcon(typeIcon(file.type)).pixmap(int(1.4 * u), int(1.4 * u)));
        nameRow->addWidget(icon);
        nameRow->addWidget(cellText(file.name, palette::kBrightText));
        nameRow->addStretch();
        // Grid row 0 holds the titles, so file r sits in row r + 1.
        m_grid->addWidget(name, r + 1, 0);
        m_grid->addWidget(cellText(assetTypeName(file.type), palette::kLabelText), r + 1, 1);
        m_grid->addWidget(cellText(file.readable ? formatSize(file.size) : QStringLiteral("\u2013"), palette::kLabelText),
                          r + 1, 2);
        m_grid->addWidget(cellText(file.details, palette::kLabelText), r + 1, 3);

        auto* buttons = new QWidget;
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(int(0.4 * u));
        buttonRow->addStretch();
        // One null slot for each action; add fills only those the row offers. A font's slot 0
        // (load) stays null.
        QList<AppButton*> rowButtons(4, nullptr);
        const auto add = [&](AssetAction action, Icon glyph, const QString& tip, std::optional<QColor> accent) {
            auto* b = new AppButton({.onPressed =
                                         [this, action, file] {
                                             if (onAction)
                                                 onAction(action, file);
                                         },
                                     .icon = drawnIcon(glyph),
                                     .accent = accent,
                                     .compact = true,
                                     .tooltip = tip});
            buttonRow->addWidget(b);
            rowButtons[int(action)] = b;
        };
        // Nothing says which asset an unreadable row is, so nothing may act on it.
        if (!file.readable) {
            // The empty list is still appended, so that m_buttons keeps one entry per row and
            // later rows are found at their own index.
            m_grid->addWidget(buttons, r + 1, 4);
            m_buttons << rowButtons;
            continue;
        }
        if (file.type == AssetType::preset)
            add(AssetAction::load, Icon::assetLoad, QStringLiteral("Load onto device"), std::nullopt);
        add(AssetAction::rename, Icon::assetRename, QStringLiteral("Rename"), std::nullopt);
        add(AssetAction::download, Icon::assetDownload, QStringLiteral("Download"), std::nullopt);
        add(AssetAction::remove, Icon::assetRemove, QStringLiteral("Delete"), QColor::fromRgba(kDeleteAccent));
        m_grid->addWidget(buttons, r + 1, 4);
        m_buttons << rowButtons;
    }
    // Spare width goes to names and details only, in the ratio 3 to 2.
    m_grid->setColumnStretch(0, 3);
    m_grid->setColumnStretch(3, 2);
    m_grid->setRowStretch(int(m_rows.size()) + 1, 1);
}

} // namespace velto
