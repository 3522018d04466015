#pragma once

#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/user_choice.h"
#include "app/link/osc_path_segment.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_binding.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>

namespace velto {

template <class T>
struct OscDropdownConfig {
    QString label;  // caption, and the address segment without a key
    QList<T> items; // never empty
    T value{};      // initial choice
    std::function<void(const T&)> onChanged = {};
    std::optional<QString> addressKey = {};  // may hold "/" ("dtg1/mode")
    std::optional<QString> displayLabel = {};
    bool enabled = true;
    double width = 160;
    double fontSize = 13;
    QMap<T, QString> labels = {};
};

// A dropdown bound to an OSC address: it is the path segment of its key
// (or label), lower-cased, above its inner dropdown, which binds the
// address of that path. A choice goes to the device in the item's own OSC
// type: text as 's', whole numbers as 'i', reals as 'f'. A value from the
// device selects the item of the same type and value, or for a real the
// first real item less than 0.01 away (a float32 29.969999 selects 29.97);
// anything else is refused with error and the choice is kept.
template <class T>
class OscDropdown : public OscPathSegment {
    static_assert(std::is_same_v<T, QString> || std::is_floating_point_v<T>
                      || (std::is_integral_v<T> && !std::is_same_v<T, bool>),
                  "OscDropdown items are text, whole numbers or reals");

public:
    static constexpr double kHeight = 32;
    static constexpr double kRealTolerance = 0.01;

    explicit OscDropdown(OscDropdownConfig<T> config, QWidget* parent = nullptr)
        : OscPathSegment(segmentFor(config), nullptr, parent)
        , m_config(std::move(config))
        , m_selected(initialChoice(m_config))
    {
        m_inner = new NeumorphicDropdown<T>(innerConfig());
        setChild(m_inner);
        m_binding = new OscBinding(m_inner, [this](const OscArgs& args) { return onOscMessage(args); });
    }

    // A rebuild by the owner. The choice is kept: only the user and the
    // device change it.
    void setConfig(OscDropdownConfig<T> config)
    {
        m_config = std::move(config);
        m_inner->setConfig(innerConfig());
    }
    const OscDropdownConfig<T>& config() const { return m_config; }

    const T& selected() const { return m_selected; }
    NeumorphicDropdown<T>* dropdown() const { return m_inner; }
    OscBinding* binding() const { return m_binding; }
    QString oscAddress() const { return m_binding->oscAddress(); }

    // The binding's hook.
    OscStatus onOscMessage(const OscArgs& args)
    {
        if (args.isEmpty())
            return OscStatus::error;
        const OscArg& x = args.first();
        if (const std::optional<T> same = asItem(x); same && m_config.items.contains(*same)) {
            select(*same);
            return OscStatus::ok;
        }
        if (!x.isReal())
            return OscStatus::error;
        if constexpr (std::is_floating_point_v<T>) {
            const double received = x.toReal();
            for (const T& item : std::as_const(m_config.items)) {
                if (std::abs(double(item) - received) < kRealTolerance) {
                    select(item);
                    return OscStatus::ok;
                }
            }
        }
        return OscStatus::error;
    }

private:
    static QString segmentFor(const OscDropdownConfig<T>& config)
    {
        return config.addressKey.value_or(config.label).toLower();
    }

    static T initialChoice(const OscDropdownConfig<T>& config)
    {
        if (config.items.contains(config.value) || config.items.isEmpty())
            return config.value;
        return config.items.first();
    }

    // The argument as an item, when it is of the items' own type.
    static std::optional<T> asItem(const OscArg& x)
    {
        if constexpr (std::is_same_v<T, QString>) {
            if (x.isString())
                return x.toString();
        } else if constexpr (std::is_floating_point_v<T>) {
            if (x.isReal())
                return T(x.toReal());
        } else {
            if (x.isInt()) {
                const qint64 v = x.toInt();
                if (v >= qint64(std::numeric_limits<T>::min()) && v <= qint64(std::numeric_limits<T>::max()))
                    return T(v);
            }
        }
        return std::nullopt;
    }

    NeumorphicDropdownConfig<T> innerConfig()
    {
        return NeumorphicDropdownConfig<T>{
            .label = m_config.displayLabel.value_or(m_config.label),
            .items = m_config.items,
            .value = m_selected,
            .onChanged = [this](const T& item) { userChose(item); },
            .enabled = m_config.enabled,
            .showLabel = true,
            .width = m_config.width,
            .height = kHeight,
            .fontSize = m_config.fontSize,
            .labels = m_config.labels,
        };
    }

    void select(const T& item)
    {
        // The device repeats values; one already shown costs no rebuild.
        if (item == m_selected)
            return;
        m_selected = item;
        m_inner->setConfig(innerConfig());
    }

    // Choosing the item already selected sends it again.
    void userChose(const T& item)
    {
        select(item);
        reportUserChoice(m_binding, m_config.onChanged, item);
    }

    OscDropdownConfig<T> m_config;
    T m_selected;
    NeumorphicDropdown<T>* m_inner = nullptr;
    OscBinding* m_binding = nullptr;
};

} // namespace velto
