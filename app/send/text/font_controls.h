#pragma once

#include "app/link/osc_listener.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_subscription.h"
#include "app/send/bind_once.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace velto {

class FontCatalog;
class FontDropdown;
class OscBinding;
class IconButton;

// The font row of a text region: family, variant and size from the
// device's font catalogue, sent as int32 on the region's "font" and "size"
// and dispatched to the registry as if the device had sent them, so the
// canvas follows; and the font upload. Values start at font 0 and 64 px and
// follow only values that arrive after binding.
class FontControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 64;
    static inline const QList<int> kFallbackSizes{32, 64, 96};

    explicit FontControls(QWidget* parent = nullptr);
    ~FontControls() override;

    // Resolves the region's address, listens and starts the catalogue once.
    void bindOnce() { m_bindOnce.run(); }

    const QString& baseAddress() const { return m_base; }
    int fontIndex() const { return m_font; }
    int storedSize() const { return m_size; }
    // The three dropdowns; null while the catalogue is loading or empty.
    FontDropdown* familyDropdown() const { return m_family; }
    FontDropdown* variantDropdown() const { return m_variant; }
    FontDropdown* sizeDropdown() const { return m_sizes; }
    IconButton* uploadButton() const { return m_upload; }
    // The text shown in place of the row, or "".
    QString statusText() const;

    // The member of `list` nearest to `size`; the earlier on a tie.
    [[nodiscard]] static int nearest(const QList<int>& list, int size);

protected:
    bool event(QEvent* event) override;

private:
    void bind();
    // Listens below the binding's address and takes the root's catalogue,
    // again whenever the control has been moved; whether anything changed.
    bool follow();
    void onFont(const OscArgs& args);
    void onSize(const OscArgs& args);
    void send(const QString& key, int value);
    void rebuild();
    void chooseFamily(const QString& family);
    void chooseVariant(int index);
    void chooseSize(int size);

    QString m_base;
    int m_font = 0;
    int m_size = kDefaultSize;
    BindOnce m_bindOnce{[this] { bind(); }};
    QPointer<FontCatalog> m_catalog;
    OscBinding* m_out;
    OscListener m_fontListener;
    OscListener m_sizeListener;
    QHBoxLayout* m_row;
    QWidget* m_status = nullptr;
    FontDropdown* m_family = nullptr;
    FontDropdown* m_variant = nullptr;
    FontDropdown* m_sizes = nullptr;
    IconButton* m_upload = nullptr;
    // Last, so that they go before the members their listeners use.
    OscSubscriptions m_listeners;
};

// Whole numbers from the device, as int; anything else is no value.
[[nodiscard]] std::optional<int> wholeNumberOf(const OscArgs& args);

} // namespace velto
