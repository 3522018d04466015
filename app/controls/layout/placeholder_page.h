#pragma once

#include <QWidget>

namespace velto {

// A page whose controls are not there yet: it shows its name.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(QString title, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace velto
