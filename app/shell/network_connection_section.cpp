/*
 * Lets the user type or pick a device address and connects to it, showing progress beside the
 * field. Typing or clicking opens a list of found devices and matching recent endpoints; Enter on
 * typed text goes through submit, a picked row through takeSuggestion, and both end in the
 * coroutine connectTo. Network and discovery come from bindTo or, on show or reparenting, from the
 * surrounding shared objects, and follow wires their change signals to refresh and
 * syncFromConnection. The attempt number in m_userAttempt ties the spinner to the user's own
 * attempt, not to those the program starts.
 */
#include "app/shell/network_connection_section.h"

#include "app/controls/common/app_button.h"
#include "app/controls/common/rounded_box.h"
#include "app/controls/common/tap_button.h"
#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/text/text_style.h"
#include "app/link/discovery.h"
#include "app/link/discovery_defaults.h"
#include "app/controls/common/icons.h"
#include "app/shell/busy_indicator.h"
#include "app/link/network.h"
#include "app/link/shared_objects.h"
#include "app/controls/common/palette.h"
#include "engine/error_guard.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>
#include <QVBoxLayout>


namespace velto {
namespace {

const QColor kAccent(palette::kAccent);
const QColor kText(palette::kFieldText);
constexpr int kFieldHeight = 44;
constexpr int kLabelSize = 11;

QFont dinPro(qreal size, int weight = 400)
{
    TextStyle s;
    s.family = QStringLiteral("DINPro");
    s.size = size;
    s.weight = weight;
    return s.font();
}

// The refresh button: an icon only, lit on hover.
class RescanButton : public TapButton {
public:
    explicit RescanButton(QWidget* parent)
        : TapButton(parent)
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        // Tab only: a click on the button leaves the focus with the field, and with it the lit
        // outline and the guard in syncFromConnection against overwriting typed text.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = underMouse() ? kText : QColor(255, 255, 255, 150);
        paintIcon(p, Icon::refresh, QRectF(4, 4, 20, 20), c);
    }
};

} // namespace

// Found devices are listed whatever is typed; a recent entry must contain the typed text, upper
// and lower case being equal. Typing "LAB" keeps a recent "lab:9010", and an empty field keeps
// every recent, since each string contains the empty one.
QStringList connectionSuggestions(const QList<NetworkAddress>& devices, const QStringList& recents, const QString& typed)
{
    QStringList out;
    for (const NetworkAddress& d : devices)
        out.append(formatEndpoint(d.host, d.port));
    const QString needle = typed.toLower();
    for (const QString& r : recents) {
        if (r.toLower().contains(needle))
            out.append(r);
    }
    return out;
}

NetworkConnectionSection::NetworkConnectionSection(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_rescan(new RescanButton(this))
    , m_busy(new BusyIndicator(18, kAccent, this))
    , m_completer(new QCompleter(this))
    , m_model(new QStringListModel(this))
    , m_presentError(showErrorDialog)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setMinimumHeight(kFieldHeight + kLabelSize / 2 + 2);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, kLabelSize / 2 + 4, 8, 2);
    row->setSpacing(4);
    row->addWidget(m_edit, 1);
    row->addWidget(m_rescan);
    row->addWidget(m_busy);

    m_edit->setFrame(false);
    m_edit->setFont(dinPro(15));
    m_edit->setPlaceholderText(QStringLiteral("192.168.2.75 or velto.local:9010"));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, kText);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 90));
    m_edit->setPalette(pal);
    m_edit->installEventFilter(this);

    m_rescan->setToolTip(QStringLiteral("Rescan for VELTO"));
    connect(m_rescan, &TapButton::clicked, this, [this] {
        if (m_discovery)
            m_discovery->rescan();
    });
    m_busy->hide();

    m_completer->setModel(m_model);
    // The model is already filtered by connectionSuggestions; the completer's own prefix match
    // would drop found devices that do not begin with the typed text.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_edit);
    // popup() makes the list on this first call, and the completer puts its own filter on it. Qt
    // runs the filter installed last first, so ours has to be added after that.
    m_completer->popup()->setFont(dinPro(14));
    // Sees the drop-down's keys before the completer, which would take its
    // current row on Enter whether or not the user chose it.
    m_completer->popup()->installEventFilter(this);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, &NetworkConnectionSection::takeSuggestion);
    // textEdited fires for the user's typing but not for setText, so filling the field from the
    // link or from a suggestion does not open the list.
    connect(m_edit, &QLineEdit::textEdited, this, &NetworkConnectionSection::openSuggestions);
    connect(m_edit, &QLineEdit::returnPressed, this, &NetworkConnectionSection::submit);

    // Loaded once; filling in the text connects nothing.
    m_recents = recent_endpoints::load();
    if (m_edit->text().isEmpty() && !m_recents.isEmpty())
        m_edit->setText(m_recents.first());
    refresh();
}

NetworkConnectionSection::~NetworkConnectionSection() = default;

void NetworkConnectionSection::bindTo(Network* network, VeltoDiscovery* discovery)
{
    m_boundExplicitly = true;
    follow(network, discovery);
}

// Rewires only what differs, so repeated calls with the same pair, as on each show, add no second
// connection. Null is accepted and leaves that side unfollowed.
void NetworkConnectionSection::follow(Network* network, VeltoDiscovery* discovery)
{
    if (network != m_network) {
        // QObject:: is spelled out because Network has a disconnect() of its own, the one
        // connectTo uses to drop the link.
        if (m_network)
            QObject::disconnect(m_network, nullptr, this, nullptr);
        m_network = network;
        m_userAttempt = 0;
        if (network) {
            connect(network, &Network::userAttemptStarted, this, [this](quint64 attempt) { m_userAttempt = attempt; });
            connect(network, &Network::changed, this, &NetworkConnectionSection::refresh);
        }
    }
    if (discovery != m_discovery) {
        if (m_discovery)
            QObject::disconnect(m_discovery, nullptr, this, nullptr);
        m_discovery = discovery;
        if (discovery) {
            connect(discovery, &VeltoDiscovery::changed, this, [this] {
                syncFromConnection();
                refresh();
            });
            syncFromConnection();
        }
    }
    refresh();
}

// Run on show and on a parent change, since the shared objects are looked up from this widget's
// place in the tree. Both must be found or the present binding stays, and one made with bindTo is
// left alone.
void NetworkConnectionSection::lookUpSurroundings()
{
    if (m_boundExplicitly)
        return;
    auto* network = SharedObjects::find<Network>(this);
    auto* discovery = SharedObjects::find<VeltoDiscovery>(this);
    if (network && discovery)
        follow(network, discovery);
}

bool NetworkConnectionSection::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        lookUpSurroundings();
    return QWidget::event(e);
}

bool NetworkConnectionSection::eventFilter(QObject* watched, QEvent* e)
{
    // The outline is painted by this widget but coloured by the field's focus, so the field's
    // focus events have to trigger the repaint.
    if (watched == m_edit && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        update();
    if (watched == m_edit && e->type() == QEvent::MouseButtonPress && !m_completer->popup()->isVisible())
        openSuggestions();
    QAbstractItemView* popup = m_completer->popup();
    if (watched == popup && e->type() == QEvent::KeyPress && popup->isVisible()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            m_rowPicked = true;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const QModelIndex row = popup->currentIndex();
            // The row's text is read before the list is hidden. If no arrow or page key was
            // pressed since the list was last filled, Enter submits the typed text instead;
            // returning true keeps the completer from acting on the same key.
            const QString chosen = m_rowPicked && row.isValid() ? row.data().toString() : QString();
            popup->hide();
            if (!chosen.isEmpty())
                takeSuggestion(chosen);
            else
                submit();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void NetworkConnectionSection::syncFromConnection()
{
    if (!m_discovery)
        return;
    const QString label = m_discovery->connectedLabel();
    if (label.isEmpty())
        return;
    // Never overwrite what the user is typing.
    if (m_edit->hasFocus())
        return;
    if (m_edit->text() != label)
        m_edit->setText(label);
}

void NetworkConnectionSection::refresh()
{
    // The outline and label follow the focus alone; the spinner and the
    // button repaint themselves when they are shown or hidden. Every "/ack"
    // of a connected device comes here.
    const bool busy = showsBusy();
    m_busy->setVisible(busy);
    m_rescan->setVisible(!busy);
}

// For example, if the program starts attempt 6 after the user's attempt 5, isConnecting() may be
// true, but 6 is not 5 and no spinner shows. A stored 0 means no user attempt has been seen since
// this network was followed.
bool NetworkConnectionSection::showsBusy() const
{
    // The link's own flag outlives the user's attempt when the program
    // starts the next one, so it counts only while that attempt is current.
    return m_network && m_userAttempt != 0 && m_network->currentAttempt() == m_userAttempt
        && m_network->isConnecting();
}

QString NetworkConnectionSection::text() const
{
    return m_edit->text();
}

QStringList NetworkConnectionSection::suggestions() const
{
    return connectionSuggestions(m_discovery ? m_discovery->devices() : QList<NetworkAddress>{}, m_recents, m_edit->text());
}

void NetworkConnectionSection::updateSuggestions()
{
    m_model->setStringList(suggestions());
}

// Also runs on each edit while the list is open, so typing refills it and forgets a row reached
// with the arrow keys before.
void NetworkConnectionSection::openSuggestions()
{
    updateSuggestions();
    QAbstractItemView* popup = m_completer->popup();
    if (m_model->rowCount() == 0) {
        popup->hide();
        return;
    }
    m_completer->complete();
    // The completer makes the first row current; none is until the user
    // moves to one.
    popup->selectionModel()->clear();
    m_rowPicked = false;
}

void NetworkConnectionSection::takeSuggestion(const QString& chosen)
{
    m_edit->setText(chosen);
    connectTo(chosen);
}

void NetworkConnectionSection::submit()
{
    // While the user's device is awaited the spinner stands in for the
    // refresh button and Enter does nothing.
    if (showsBusy())
        return;
    connectTo(m_edit->text().trimmed());
}

// A coroutine whose task the callers drop: `text` is taken by value to outlive their string, and
// exceptions are caught here because nobody awaits them. This widget may be gone once the
// connection attempt returns, hence the check of `self` before members are touched again.
QCoro::Task<> NetworkConnectionSection::connectTo(QString text)
{
    QPointer<NetworkConnectionSection> self(this);
    try {
        const EndpointParse parsed = parseEndpoint(text, EndpointSyntax::typed);
        if (!parsed.ok()) {
            co_await showError(QStringLiteral("Enter a valid host"));
            co_return;
        }
        QPointer<Network> network = m_network;
        if (!network)
            co_return;
        // Told first, so that the drop below does not send discovery back to
        // the endpoint the user is leaving.
        if (m_discovery)
            m_discovery->userTakesOver();
        if (network->isConnected())
            network->disconnect();
        const Endpoint endpoint = parsed.value();
        const ConnectResult r = co_await network->connect(endpoint.host, endpoint.port, true);
        if (!self)
            co_return;
        switch (r.outcome) {
        case ConnectOutcome::bound:
            // Saved at once, whether or not the device ever answers.
            m_recents = recent_endpoints::save(endpoint.host, endpoint.port);
            break;
        case ConnectOutcome::failed:
            co_await showError(r.error);
            break;
        case ConnectOutcome::superseded:
            // A newer attempt took over; it reports for itself.
            break;
        }
    } catch (...) {
        engine::reportZoneError(std::current_exception());
    }
}

QCoro::Task<> NetworkConnectionSection::showError(QString message)
{
    if (m_presentError)
        co_await m_presentError(this, message);
}

void NetworkConnectionSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont = dinPro(kLabelSize);
    const QFontMetricsF fm(labelFont);
    const QString label = QStringLiteral("Network address");
    // The top edge lies at 11 / 2.0 + 1 = 6.5, the middle of the 13 high label rectangle drawn at
    // y 0, so the line meets the label at half its height. The inset of 1 leaves room for half of
    // the widest pen, 0.8.
    const QRectF box = QRectF(rect()).adjusted(1, kLabelSize / 2.0 + 1, -1, -1);
    const bool focused = m_edit->hasFocus();
    const QColor border = focused ? kAccent : QColor(255, 255, 255, 80);

    // An outlined box whose top edge leaves room for the label.
    const qreal gapStart = box.left() + 8;
    const qreal gapEnd = gapStart + fm.horizontalAdvance(label) + 8;
    QPainterPath outline;
    const qreal r = 6;
    // The path starts right of the label, ends left of it and is not closed, so the gap stays
    // bare. The gap is the text's width plus 8 and the text begins at gapStart + 4, which leaves 4
    // on each side.
    outline.moveTo(gapEnd, box.top());
    traceRoundedBox(outline, box, r, r, r, r);
    outline.lineTo(gapStart, box.top());
    p.setPen(QPen(border, focused ? 1.6 : 1.0));
    p.drawPath(outline);

    p.setFont(labelFont);
    p.setPen(focused ? kAccent : QColor(255, 255, 255, 150));
    p.drawText(QRectF(gapStart + 4, 0, gapEnd - gapStart, kLabelSize + 2), Qt::AlignLeft | Qt::AlignVCenter, label);
}

// A null `parent` gives a dialog without an owner; otherwise it belongs to the parent's whole
// window rather than to the narrow rail section.
QCoro::Task<> showErrorDialog(QWidget* parent, QString message)
{
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setWindowTitle(QStringLiteral("Error"));
    styleDialog(dialog);
    setDialogDefault(dialog, [dialog] { dialog->accept(); });
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(dialog);
    // Plain text shows a message with markup-like characters as written; by default QLabel guesses
    // the format from the content.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(message);
    layout->addWidget(text);
    AppButton::Options okOptions;
    okOptions.label = QStringLiteral("OK");
    okOptions.compact = true;
    okOptions.onPressed = [dialog] { dialog->accept(); };
    layout->addWidget(new AppButton(okOptions, dialog), 0, Qt::AlignRight);
    co_await runDialog(dialog);
}

} // namespace velto
