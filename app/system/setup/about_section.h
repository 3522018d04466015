#pragma once

#include "app/controls/card/labeled_card.h"

#include <QList>
#include <QPointer>

#include <functional>

class QLabel;

namespace velto {

class AppButton;

// The version label for a product version "<version>[+<build>]":
// "1.2.3  (build 45)" or "1.2.3"; "unknown version" for an empty one.
[[nodiscard]] QString versionLabelFrom(const QString& productVersion);
// Looks the program's version up and hands its label to `done` on a later
// turn of the event loop, unless `context` is gone by then. It never fails.
void appVersionLabel(QObject* context, std::function<void(const QString&)> done);

// The "About" card: the program's name and version, its legal lines, and
// the button that opens the licences of what it is built with.
class AboutSection : public LabeledCard {
    Q_OBJECT
public:
    inline static const QString kAppName = QStringLiteral("VELTO Controller");

    explicit AboutSection(QWidget* parent = nullptr);

    // The version line as shown.
    QString versionLine() const;
    AppButton* licencesButton() const { return m_licences; }
    // The version line for a label; "…" before the label is known.
    static QString versionLineFor(const QString& label);
    static QString legalText();

protected:
    bool event(QEvent* event) override;

private:
    void openLicences();
    void followUnit();

    QLabel* m_version;
    AppButton* m_licences;
    QLabel* m_toolkit;
    QList<QLabel*> m_body;  // the lines in the body size
    QLayout* m_column;
    QLayout* m_row;
    qreal m_unit = 0;
};

} // namespace velto
