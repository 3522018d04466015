/*
 * Builds a card with the program's version, its legal lines and a button that opens the licences
 * page. The constructor lays out all rows with an ellipsis as the version, and appVersionLabel
 * fills in the real label on a later turn of the event loop. A press of the button runs the same
 * lookup again, so the licences page gets its label directly and not from the text on the card.
 * Both paths get their wording from versionLabelFrom, which needs no widget.
 */
#include "app/system/about_section.h"

#include "app/controls/common/app_button.h"
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/grid_provider.h"
#include "app/system/licences_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velto {
namespace {

const QString kLegal1 = QStringLiteral("\u00A9 2026 The VELTO Controller authors. All rights reserved.");
const QString kLegal2 = QStringLiteral(
    "VELTO and the VELTO mark are trademarks of their owners; other names are marks of their respective holders.");
const QString kNotice = QStringLiteral(
    "This program drives a VELTO device on your local network. It is provided as is, without warranty of any "
    "kind; settings it sends take effect on the device at once.");
const QString kToolkit = QStringLiteral("Built with Qt 6; includes QCoro, zlib, Avahi and Roboto.");

// The label has no parent yet; the layout that takes it gives it one. Plain text format keeps any
// markup characters in the text literal.
QLabel* line(const QString& text, QRgb colour, qreal size, int weight = QFont::Normal)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    // QColor::name() gives #rrggbb and drops the alpha byte, so a translucent colour passed here
    // would be drawn opaque.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
    return l;
}

} // namespace

// Splits at the first plus sign: "1.2.3+45" gives version "1.2.3" and build "45", while "1.2.3+"
// has an empty build and shows the version alone. "+45" has no version, so it counts as unknown
// despite its build.
QString versionLabelFrom(const QString& productVersion)
{
    const QString v = productVersion.trimmed();
    if (v.isEmpty())
        return QStringLiteral("unknown version");
    const qsizetype plus = v.indexOf(u'+');
    const QString version = plus < 0 ? v : v.left(plus);
    const QString build = plus < 0 ? QString() : v.mid(plus + 1);
    if (version.isEmpty())
        return QStringLiteral("unknown version");
    return build.isEmpty() ? version : version + QStringLiteral("  (build ") + build + u')';
}

void appVersionLabel(QObject* context, std::function<void(const QString&)> done)
{
#ifdef VELTO_VERSION
    const QString product = QStringLiteral(VELTO_VERSION);
#else
    // Stays empty when the build defines no version, which versionLabelFrom turns into "unknown
    // version".
    const QString product;
#endif
    // The zero timer makes `done` run after the caller has returned, even though the text is
    // already at hand. The captures are by value because the locals are gone by then.
    QTimer::singleShot(0, context, [done = std::move(done), product] { done(versionLabelFrom(product)); });
}

QString AboutSection::versionLineFor(const QString& label)
{
    return kAppName + QStringLiteral("  ") + label + QStringLiteral("  \u2022  beta");
}

QString AboutSection::legalText()
{
    return kLegal1 + QStringLiteral("\n\n") + kLegal2;
}

AboutSection::AboutSection(QWidget* parent)
    : LabeledCard(QStringLiteral("About"), new QWidget, {.cardColor = QColor::fromRgba(0xFF2B2B2F)}, parent)
{
    setObjectName(QStringLiteral("AboutSection"));
    const qreal u = GridProvider::of(this, 1000).u();
    // Body text never goes below 12 pixels: a u of 8 would give 9.6 and is raised to 12, a u of 20
    // gives 24.
    const qreal body = std::max(12.0, 1.2 * u);
    m_version = line(versionLineFor(QStringLiteral("\u2026")), 0xFFFFFFFF, 1.3 * u);
    m_licences = new AppButton({.onPressed = [this] { openLicences(); }, .label = QStringLiteral("Third-Party Licences")});
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(int(std::lround(u)));
    rl->addWidget(m_licences);
    // The stretch of 1 gives this text the width the button leaves over, and it wraps within that.
    rl->addWidget(line(kToolkit, 0xFFC8C8CE, body), 1);

    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::lround(0.5 * u)));
    column->addWidget(m_version);
    column->addWidget(line(kLegal1, 0xFFE0E0E0, body));
    column->addWidget(line(kLegal2, 0xFFC8C8CE, body));
    column->addWidget(line(kNotice, 0xFFC8C8CE, body));
    column->addWidget(row);
    auto* outer = new QVBoxLayout(content());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CardBody(lines));
    // Passing the card as context drops the call if the card is destroyed first, so the lambda can
    // use m_version without a check.
    appVersionLabel(this, [this](const QString& label) { m_version->setText(versionLineFor(label)); });
}

QString AboutSection::versionLine() const
{
    return m_version->text();
}

void AboutSection::openLicences()
{
    QPointer<AboutSection> self(this);
    appVersionLabel(this, [self](const QString& label) {
        if (self)
            LicencesPage::open(self, kAppName, label, legalText());
    });
}

} // namespace velto
