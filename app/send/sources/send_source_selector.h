#pragma once

// The choice of a send's picture: one of the four inputs or the return, held
// by the device at "/send/<n>/input" as the int32 1 to 5.
#include "app/controls/layout/placing_widget.h"
#include "app/formats/osc_types.h"
#include "app/link/osc_path_segment.h"

#include <QList>
#include <QWidget>

namespace velto {

class OscBinding;
class SourceTile;

// The tiles of one selector and its binding. A tap selects the tile's value,
// sends it as int32 and echoes it to every other control on the address; a
// whole number from the device or an echo moves the highlight (a value no
// tile has highlights none), anything else is refused.
class SourceSelectorInner : public PlacingWidget {
    Q_OBJECT
public:
    enum class Arrangement {
        row,       // inputs 1 to 4 and the return side by side
        twoByTwo,  // inputs 1 and 2 above input 3 and the return
    };
    static constexpr int kReturnValue = 5;
    static constexpr int kRowHeight = 100;

    SourceSelectorInner(int send, Arrangement arrangement, QWidget* parent = nullptr);

    int send() const { return m_send; }
    Arrangement arrangement() const { return m_arrangement; }
    int selected() const { return m_selected; }
    const QList<SourceTile*>& tiles() const { return m_tiles; }
    // The tile that selects `value`, or null.
    SourceTile* tileFor(int value) const;
    OscBinding* binding() const { return m_binding; }

    // What a tap on the tile of `value` does.
    void select(int value);
    OscStatus onOscMessage(const OscArgs& args);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void place() override;

private:
    void setSelected(int value);

    int m_send;
    Arrangement m_arrangement;
    int m_selected;
    QList<SourceTile*> m_tiles;
    OscBinding* m_binding;
};

// A selector's tiles under the path segment they bind below.
class SourceSelectorSegment : public OscPathSegment {
    Q_OBJECT
public:
    SourceSelectorInner* inner() const { return m_inner; }

protected:
    SourceSelectorSegment(const QString& key, int send, SourceSelectorInner::Arrangement arrangement,
                          QWidget* parent);

private:
    SourceSelectorInner* m_inner;
};

// The five tiles of a send page's "Input Source" card, below the segment
// "input" of the page's path.
class SendSourceSelector : public SourceSelectorSegment {
    Q_OBJECT
public:
    explicit SendSourceSelector(int send, QWidget* parent = nullptr);
};

// The 2 × 2 block of the mixer's diagonal cells, below its own segment
// "send/<n>/input"; input 4 cannot be chosen here.
class SendSourceSelector2x2 : public SourceSelectorSegment {
    Q_OBJECT
public:
    explicit SendSourceSelector2x2(int send, QWidget* parent = nullptr);
};

} // namespace velto
