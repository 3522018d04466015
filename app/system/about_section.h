#pragma once

#include "app/controls/card/labeled_card.h"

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

private:
    void openLicences();

    QLabel* m_version;
    AppButton* m_licences;
};

} // namespace velto
