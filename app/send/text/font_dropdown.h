#pragma once

#include "app/controls/common/palette.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/layout/grid_tokens.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace velto {



// The dense dropdown of the text card's font row and layer: the shown
// value in the label style, white, over a thin grey underline, with a
// chevron; a tap opens the menu of the entries.
class FontDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kUnderline = palette::kMutedBorder;

    FontDropdown(const GridTokens& tokens, QString valueText, QStringList entries, int currentIndex,
                 std::function<void(int)> onChosen, bool expand, QWidget* parent = nullptr);

    const QString& valueText() const { return m_valueText; }
    const QStringList& entries() const { return m_entries; }
    int currentIndex() const { return m_current; }
    bool expands() const { return m_expand; }
    NeumorphicMenu* menu() const { return m_menu; }

    // The user chose entry `index`; tests choose through here as the menu does.
    void choose(int index);
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle style() const;

    GridTokens m_tokens;
    QString m_valueText;
    QStringList m_entries;
    int m_current;
    std::function<void(int)> m_onChosen;
    bool m_expand;
    QPointer<NeumorphicMenu> m_menu;
};

// A dropdown over `items` showing `value`, each item as `label` gives it;
// `onChanged` gets the chosen item.
template <class T>
[[nodiscard]] FontDropdown* fontDropdown(const GridTokens& tokens, const T& value, const QList<T>& items,
                                         std::function<QString(const T&)> label,
                                         std::function<void(const T&)> onChanged, bool expand = true)
{
    QStringList entries;
    for (const T& item : items)
        entries.append(label(item));
    auto chosen = [items, onChanged](int index) {
        if (index >= 0 && index < items.size() && onChanged)
            onChanged(items[index]);
    };
    return new FontDropdown(tokens, label(value), entries, int(items.indexOf(value)), chosen, expand);
}

} // namespace velto
