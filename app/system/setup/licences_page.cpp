/*
 * Shows the licence texts built into the program on a page laid over a window. The resource index
 * is parsed once into a list that lives as long as the program, and both the buttons and the text
 * view work by position in that list. Opening a page dismisses an earlier one, builds the widgets,
 * then takes the focus. Window resizes reach the page through an event filter, and its own resize
 * then recomputes fonts and spacing. Back and Escape share one way out, which undoes the filter
 * and the focus.
 */
#include "app/system/setup/licences_page.h"

#include "app/controls/common/app_button.h"
#include "app/controls/common/paint_helpers.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/grid_tokens.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The texts live in a static library, so its initialiser must be referenced
// or the linker drops it.
static void initLicenceResource()
{
    // The macro declares a function in the enclosing scope, so it has to be used outside any
    // namespace; inside velto the link would fail.
    Q_INIT_RESOURCE(licences);
}

namespace velto {
namespace {

const QColor kSurface(palette::kSurface);
const QColor kTextArea(0x1F, 0x1F, 0x22);

QString resourceText(const QString& name)
{
    // A file that can't be opened gives an empty string: without an index the list is empty, and
    // without a text file the entry remains with empty text.
    QFile file(QStringLiteral(":/velto/licences/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QLabel* plainLabel(QWidget* parent, const QString& text, bool wrap)
{
    auto* label = new QLabel(text, parent);
    // Keeps Qt from guessing rich text, so angle brackets in a name or legal text appear as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void applyStyle(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color);
    label->setPalette(p);
}

} // namespace

const QList<ShippedLicence>& shippedLicences()
{
    // The lambda runs on the first call only. Later calls return the same list, so references to
    // it and positions in it stay valid.
    static const QList<ShippedLicence> licences = [] {
        initLicenceResource();
        QList<ShippedLicence> out;
        // Each line holds a name, a tab and a package. "Foo<tab>foo1" becomes an entry named Foo
        // whose text is read from foo1.txt. Skipping empty parts drops the blank left by a final
        // newline.
        const QStringList lines = resourceText(QStringLiteral("index.txt")).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList fields = line.split(u'\t');
            // A line without exactly one tab is passed over and the rest still load.
            if (fields.size() != 2)
                continue;
            out.append({fields[0], fields[1], resourceText(fields[1] + QStringLiteral(".txt"))});
        }
        return out;
    }();
    return licences;
}

LicencesPage* LicencesPage::open(QWidget* context, const QString& appName, const QString& version,
                                 const QString& legalText)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    // Searching direct children is enough, because a page is always parented to the window itself.
    // dismiss() only schedules the deletion, so the pointers in this list stay good throughout the
    // loop.
    for (LicencesPage* old : window->findChildren<LicencesPage*>(Qt::FindDirectChildrenOnly))
        old->dismiss();
    auto* page = new LicencesPage(window, appName, version, legalText);
    page->setGeometry(window->rect());
    page->show();
    page->raise();
    // Comes after show(), since a hidden widget can't receive the focus. dismiss() makes the
    // matching giveBack() call.
    page->m_focus.take(page, Qt::OtherFocusReason);
    return page;
}

LicencesPage::LicencesPage(QWidget* window, const QString& appName, const QString& version,
                           const QString& legalText)
    : QWidget(window)
{
    setObjectName(QStringLiteral("LicencesPage"));
    setFocusPolicy(Qt::StrongFocus);
    // Everything under the page stays out of reach while it is open.
    setAttribute(Qt::WA_NoMousePropagation);

    m_back = new AppButton({.onPressed = [this] { dismiss(); }, .label = QStringLiteral("Back"), .compact = true},
                           this);
    m_title = plainLabel(this, kTitle, false);
    m_name = plainLabel(this, appName, false);
    m_version = plainLabel(this, version, false);
    m_legal = plainLabel(this, legalText, true);
    m_heading = plainLabel(this, {}, true);

    m_list = new QWidget(this);
    auto* listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    const QList<ShippedLicence>& licences = shippedLicences();
    // Each button captures its index by value. m_entries is filled in the same order as the
    // licence list, so one index serves both in showEntry().
    for (int i = 0; i < licences.size(); ++i) {
        auto* entry = new AppButton({.onPressed = [this, i] { showEntry(i); }, .label = licences[i].name}, m_list);
        entry->setObjectName(licences[i].package);
        listColumn->addWidget(entry);
        m_entries.append(entry);
    }
    // Takes up the spare height, so a short list stays at the top.
    listColumn->addStretch(1);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("licenceText"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::Base, kTextArea);
    textPalette.setColor(QPalette::Text, QColor::fromRgba(palette::kBodyText));
    m_text->setPalette(textPalette);

    auto* header = new QHBoxLayout;
    header->addWidget(m_back);
    header->addWidget(m_title, 1);

    auto* textColumn = new QVBoxLayout;
    textColumn->addWidget(m_heading);
    textColumn->addWidget(m_text, 1);

    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 0);
    body->addLayout(textColumn, 1);

    auto* column = new QVBoxLayout(this);
    column->addLayout(header);
    column->addWidget(m_name);
    column->addWidget(m_version);
    column->addWidget(m_legal);
    column->addLayout(body, 1);

    // Qt doesn't resize a child along with its parent unless a layout manages it, so the page
    // watches the window for resizes.
    window->installEventFilter(this);
    // Needs the layout and all the widgets above, as it sets their fonts, margins and widths.
    applyTokens();
    // With no licences, -1 leads showEntry() to its notice instead of a text.
    showEntry(licences.isEmpty() ? -1 : 0);
}

QString LicencesPage::appName() const
{
    return m_name->text();
}

QString LicencesPage::version() const
{
    return m_version->text();
}

QString LicencesPage::legalText() const
{
    return m_legal->text();
}

QString LicencesPage::textHeading() const
{
    return m_heading->text();
}

void LicencesPage::showEntry(int index)
{
    const QList<ShippedLicence>& licences = shippedLicences();
    // Also reached with -1 from the constructor when the list is empty; m_current then keeps its
    // initial -1.
    if (index < 0 || index >= licences.size()) {
        m_heading->setText(QStringLiteral("No licence texts were built into this program."));
        m_text->clear();
        return;
    }
    m_current = index;
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->setSelected(i == index);
    const ShippedLicence& licence = licences[index];
    // Passing both values to one arg() call replaces them in a single pass, so a "%2" inside a
    // licence name would not be taken for a placeholder.
    m_heading->setText(QStringLiteral("%1 — from the copyright file of the Debian package %2")
                           .arg(licence.name, licence.package));
    m_text->setPlainText(licence.text);
    m_text->verticalScrollBar()->setValue(0);
}

void LicencesPage::applyTokens()
{
    // A page with no width yet borrows the window's, which it is about to cover.
    const GridTokens t(width() > 0 ? width() : parentWidget()->width());
    // Most of the work here depends only on the unit, so a resize that leaves it unchanged ends at
    // this point.
    if (t.u() == m_u)
        return;
    m_u = t.u();
    const QMarginsF pad = t.pagePadding();
    layout()->setContentsMargins(px(pad.left()), px(pad.top()), px(pad.right()), px(pad.bottom()));
    layout()->setSpacing(px(0.5 * m_u));
    applyStyle(m_title, t.textHeading());
    applyStyle(m_name, t.textTitle());
    applyStyle(m_version, t.textLabel().withColor(QColor::fromRgba(palette::kNoteText)));
    applyStyle(m_legal, t.textBody());
    applyStyle(m_heading, t.textLabel());
    // The cast holds because the constructor gives m_list a QVBoxLayout.
    static_cast<QBoxLayout*>(m_list->layout())->setSpacing(px(0.5 * m_u));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The text never gets smaller than 12 pixels: a unit of 5 would give about 5.5 and is raised
    // to 12.
    mono.setPixelSize(std::max(12, px(1.1 * m_u)));
    m_text->setFont(mono);
    // The list is as wide as its widest entry, so no name is cut.
    int widest = 0;
    for (AppButton* entry : m_entries)
        widest = std::max(widest, entry->sizeHint().width());
    m_list->setFixedWidth(widest);
}

bool LicencesPage::eventFilter(QObject* watched, QEvent* event)
{
    // setGeometry() causes the page's own resizeEvent(), which runs applyTokens(). The event is
    // then passed on, so the window still handles its resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LicencesPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LicencesPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A plain child widget paints no background of its own here, so without this fill the window's
    // content would show through.
    p.fillRect(rect(), kSurface);
}

void LicencesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyTokens();
}

void LicencesPage::dismiss()
{
    // The filter goes first, so a page waiting for deletion no longer follows the window. Focus is
    // returned before hide(), because hiding a focused widget makes Qt move the focus by itself.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    m_focus.giveBack(this);
    hide();
    // The call may come from the Back button's own handler, so the page and its button must
    // outlive the current event.
    deleteLater();
}

} // namespace velto
