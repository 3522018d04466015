#pragma once

// The licences page: the program's name, version and legal text, and the
// licence of every piece of software it ships with, each readable in full.
// It covers the whole window until it is closed.
#include "app/controls/common/focus_return.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace velto {

class AppButton;

// One piece of software the program ships with and its licence text, as
// the build took it from the package's copyright file.
struct ShippedLicence {
    QString name;
    QString package;
    QString text;
};

// Every licence compiled into the program, in the order the page lists them.
[[nodiscard]] const QList<ShippedLicence>& shippedLicences();

class LicencesPage : public QWidget {
    Q_OBJECT
public:
    inline static const QString kTitle = QStringLiteral("Third-Party Licences");

    // Opens the page over `context`'s window; null without a window. An
    // open page is closed first, so there is only ever one.
    static LicencesPage* open(QWidget* context, const QString& appName, const QString& version,
                              const QString& legalText);

    QString appName() const;
    QString version() const;
    QString legalText() const;
    AppButton* backButton() const { return m_back; }
    const QList<AppButton*>& entryButtons() const { return m_entries; }
    int currentEntry() const { return m_current; }
    QPlainTextEdit* textView() const { return m_text; }
    // The line above the text naming the licence on show.
    QString textHeading() const;

    void showEntry(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    LicencesPage(QWidget* window, const QString& appName, const QString& version, const QString& legalText);
    void applyTokens();
    void dismiss();

    AppButton* m_back;
    QLabel* m_title;
    QLabel* m_name;
    QLabel* m_version;
    QLabel* m_legal;
    QLabel* m_heading;
    QWidget* m_list;
    QList<AppButton*> m_entries;
    QPlainTextEdit* m_text;
    FocusReturn m_focus;
    int m_current = -1;
    qreal m_u = 0;
};

} // namespace velto
