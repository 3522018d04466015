#pragma once

#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/layout/placing_widget.h"
#include "app/controls/surfaces/shadow_renderer.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

namespace velto {

// A real item's text: whole values without decimals (60.0 shows as 60),
// others with up to two decimals and no trailing zeros (23.5, 29.97; 0.004
// shows as 0).
QString formatDropdownReal(double value);

// An item's own text form: text as it is, whole numbers in decimal, reals
// as above, an enumeration as its number (give labels for a name).
template <class T>
QString dropdownItemText(const T& item)
{
    if constexpr (std::is_same_v<T, QString>)
        return item;
    else if constexpr (std::is_same_v<T, bool>)
        return item ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_floating_point_v<T>)
        return formatDropdownReal(double(item));
    else if constexpr (std::is_integral_v<T>)
        return QString::number(item);
    else if constexpr (std::is_enum_v<T>)
        return QString::number(qint64(static_cast<std::underlying_type_t<T>>(item)));
    else
        static_assert(std::is_same_v<T, QString>, "a dropdown item is text, a number or an enumeration");
}

// The display text of an item: its label when the map has one, else its own
// text form.
template <class T>
QString formatDropdownLabel(const T& item, const QMap<T, QString>& labels)
{
    const auto it = labels.constFind(item);
    return it != labels.constEnd() ? *it : dropdownItemText(item);
}

// What the button and caption look like, whatever the item type.
struct DropdownLook {
    QString label;
    bool enabled = true;
    bool showLabel = true;
    // Infinity: the button takes the free width.
    double width = 160;
    double height = 32;
    double fontSize = 13;
};

// The part of the dropdown that does not depend on the item type: the
// optional caption, the lit button with the value's text and a chevron,
// and opening the menu.
class NeumorphicDropdownBase : public PlacingWidget {
    Q_OBJECT
public:
    ~NeumorphicDropdownBase() override;

    const DropdownLook& look() const { return m_look; }
    // The text on the button.
    const QString& valueText() const { return m_valueText; }
    bool isHovered() const { return m_hovered; }
    QWidget* button() const;
    // The menu while it is open, else null.
    NeumorphicMenu* menu() const { return m_menu; }
    // The shadows the button casts now (none while disabled).
    QList<BoxShadow> buttonShadows() const;

    // Opens the menu over the button; nothing while disabled.
    void showDropdownMenu();

    // The caption and the button at their sizes. Given less room, both are
    // drawn smaller as a whole, by scale() (never larger than 1).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    qreal scale() const { return m_scale; }

protected:
    explicit NeumorphicDropdownBase(QWidget* parent);
    // Places the caption and the button; with less room than the natural
    // size, both shrink by one factor so that nothing is cut.
    void place() override;
    // A rebuild: the look, the value's text, and the rows of the menu.
    void setLook(const DropdownLook& look, const QString& valueText, const QList<MenuItem>& items);
    // The user chose the item at `index` of the rows; the menu has closed.
    virtual void chooseIndex(int index) = 0;

private:
    class Button;
    class Caption;
    friend class Button;

    void setHovered(bool hovered);
    bool fillsWidth() const;
    int buttonWidth() const;

    DropdownLook m_look;
    qreal m_scale = 1;
    QString m_valueText;
    QList<MenuItem> m_items;
    bool m_hovered = false;
    Caption* m_caption = nullptr;
    Button* m_button = nullptr;
    QPointer<NeumorphicMenu> m_menu;
};

template <class T>
struct NeumorphicDropdownConfig {
    QString label;
    QList<T> items;
    T value{};
    std::function<void(const T&)> onChanged = {};
    bool enabled = true;
    bool showLabel = true;
    double width = 160;  // infinity: the free width
    double height = 32;
    double fontSize = 13;
    QMap<T, QString> labels = {};
};

// The single-choice selector over items of type T. A tap opens the menu of
// all items over the button, the current one level with it; a tap on a row
// calls onChanged with that item. The value shown is the owner's: the
// dropdown keeps no choice of its own.
template <class T>
class NeumorphicDropdown : public NeumorphicDropdownBase {
public:
    explicit NeumorphicDropdown(NeumorphicDropdownConfig<T> config, QWidget* parent = nullptr)
        : NeumorphicDropdownBase(parent)
        , m_config(std::move(config))
    {
        apply();
    }

    void setConfig(NeumorphicDropdownConfig<T> config)
    {
        m_config = std::move(config);
        apply();
    }
    const NeumorphicDropdownConfig<T>& config() const { return m_config; }

    QString formatLabel(const T& item) const { return formatDropdownLabel(item, m_config.labels); }
    // The position of the value among the items, -1 when it is not one.
    int selectedIndex() const { return int(m_config.items.indexOf(m_config.value)); }

protected:
    void chooseIndex(int index) override
    {
        if (index < 0 || index >= m_config.items.size())
            return;
        const T item = m_config.items[index];
        // The owner may rebuild us from inside the callback; keep our own copy.
        const auto onChanged = m_config.onChanged;
        if (onChanged)
            onChanged(item);
    }

private:
    void apply()
    {
        QList<MenuItem> rows;
        rows.reserve(m_config.items.size());
        for (const T& item : std::as_const(m_config.items))
            rows.append(MenuItem{formatLabel(item), item == m_config.value});
        setLook(DropdownLook{m_config.label, m_config.enabled, m_config.showLabel, m_config.width, m_config.height,
                             m_config.fontSize},
                formatLabel(m_config.value), rows);
    }

    NeumorphicDropdownConfig<T> m_config;
};

} // namespace velto
