#pragma once

#include <QDialog>
#include <QObject>

namespace velto {

// Says when a dialog finished or went away, whichever comes first, so that a
// coroutine can wait on one signal for both.
class DialogWatch : public QObject {
    Q_OBJECT
public:
    explicit DialogWatch(QDialog* dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogWatch::done);
        connect(dialog, &QObject::destroyed, this, &DialogWatch::done);
    }
signals:
    void done();
};

} // namespace velto
