#pragma once

// The "OSC Log" page: every message sent to the device or received from it,
// newest at the bottom, at most 5000 rows. The page is the current state of
// its log key, so logOscMessage lands here whether or not it is shown.
#include "app/pages/osc_log_list.h"
#include "app/link/osc_log_model.h"
#include "app/link/osc_log_records.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace velto {

class OscLogTable : public QWidget, public OscLogSink {
    Q_OBJECT
public:
    using DownloadAction = std::function<void(const QByteArray& bytes)>;

    static constexpr int kScrollMs = 200;
    // Within this many pixels of the end the list counts as at its end.
    static constexpr int kEndSlack = 2;

    OscLogTable(OscLogKey& key, DownloadAction onDownload, QWidget* parent = nullptr);
    ~OscLogTable() override;

    // Whether the page is the one shown. Turning it on shows every row added
    // meanwhile and scrolls to the end.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // From logOscMessage.
    void appendOscLogEntry(const OscLogEntry& entry) override;
    // From logOscMessageAfterFrame: a frame's rows, added and shown at once.
    void appendOscLogEntries(OscLogRows rows) override;

    const OscLogModel& model() const { return m_model; }
    bool followBottom() const { return m_followBottom; }
    int newBelow() const { return m_newBelow; }
    OscLogList* list() const { return m_list; }
    OscLogHeader* header() const { return m_header; }
    QWidget* clearButton() const { return m_clear; }

    // "Clear All": the rows, the count and the unfolded runs go; the filters
    // and following stay.
    void clearAll();
    // Animates the list to its end.
    void scrollToBottom();
    void toggleStatus(OscStatus status);
    void toggleDirection(Direction direction);

protected:
    bool event(QEvent* event) override;

private:
    void appendEntry(const OscLogEntry& entry);
    void appendEntries(OscLogRows rows);
    void followAdded(int rows);
    void applyDeferred();
    void redraw();
    void onScroll();
    void onUserScroll();
    void onFramePainted();
    void setFollow(bool follow);
    bool atEnd() const;
    void copy(const QString& text);
    void relayout();

    OscLogKey& m_key;
    DownloadAction m_onDownload;
    OscLogModel m_model;
    bool m_active = false;
    bool m_followBottom = true;
    int m_newBelow = 0;
    bool m_scrollAfterFrame = false;
    // Counts the user's scroll actions, so a scroll queued before one of
    // them is dropped.
    quint64 m_userScrolls = 0;
    OscLogRows m_deferred;
    QVariantAnimation m_scroll;
    bool m_programmatic = false;

    QWidget* m_clear = nullptr;
    QWidget* m_inset = nullptr;
    OscLogHeader* m_header = nullptr;
    OscLogList* m_list = nullptr;
};

} // namespace velto
