/*
 * Keeps named presets in numbered slots and answers count, info, save, load and reset requests on
 * them. Requests are decoded in the handler, saves go through the same add() that tests can call,
 * and replies pass through answer(), which applies silence and delay. Loads and resets are only
 * logged; they change no stored preset.
 */
#include "tests/support/sim_presets.h"
#include "tests/support/sim_values.h"

#include <QMetaType>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace velto::sim {
namespace {

const QString kPresetPrefix = QStringLiteral("/assets/presets/");

// The header of a stored image is 104 bytes; a section's payload is small,
// the whole system's is large.
int imageSize(const QString& scope)
{
    // The root scope gives 104 + 16384 = 16488 bytes, any other scope 616.
    return 104 + (scope == QLatin1String("/") ? 16384 : 512);
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

} // namespace

SimPresetStore::SimPresetStore(QObject* parent)
    : QObject(parent)
{
}

// Sorts a copy, so the index in an info request is a position in slot order, not a slot number.
QList<SimPreset> SimPresetStore::presets() const
{
    QList<SimPreset> sorted = m_presets;
    std::sort(sorted.begin(), sorted.end(), [](const SimPreset& a, const SimPreset& b) { return a.slot < b.slot; });
    return sorted;
}

int SimPresetStore::freeSlot() const
{
    for (int slot = 0; slot < kSlots; ++slot) {
        const bool used = std::any_of(m_presets.begin(), m_presets.end(),
                                      [slot](const SimPreset& p) { return p.slot == slot; });
        if (!used)
            return slot;
    }
    return -1;
}

int SimPresetStore::add(const QString& scope, const QString& name)
{
    // Refusing empty names also means that a load without a usable name can't match a stored
    // preset.
    if (name.isEmpty() || name.size() > kMaxName || !scope.startsWith(QLatin1Char('/')))
        return kBadName;
    const int size = imageSize(scope);
    // The same name again replaces the stored preset in its slot.
    for (SimPreset& p : m_presets) {
        if (p.name == name) {
            p.scope = scope;
            p.size = size;
            return size;
        }
    }
    const int slot = freeSlot();
    if (slot < 0)
        return kFull;
    m_presets.append(SimPreset{slot, name, scope, size});
    return size;
}

void SimPresetStore::setSilent(const QString& address, bool silent)
{
    if (silent)
        m_silent.insert(address);
    else
        m_silent.remove(address);
}

void SimPresetStore::answer(DeviceSim& sim, const SimMessage& request, const QVariantList& args)
{
    // Silence drops only the reply; a save on a silent address has already been stored by now and
    // isn't counted as outstanding.
    if (m_silent.contains(request.address))
        return;
    ++m_outstanding;
    m_maxOutstanding = std::max(m_maxOutstanding, m_outstanding);
    QPointer<DeviceSim> to(&sim);
    // The reply may run later, so request and arguments are captured by copy and the simulator
    // through a guarded pointer. Three requests arriving within one delay raise the maximum to 3;
    // without a delay the count is back down before this method returns.
    auto send = [this, to, request, args] {
        --m_outstanding;
        if (to)
            to->reply(request, request.address, args);
    };
    if (m_delayMs > 0)
        QTimer::singleShot(m_delayMs, this, send);
    else
        send();
}

bool SimPresetStore::handle(DeviceSim& sim, const SimMessage& m)
{
    const QString verb = m.address.mid(kPresetPrefix.size());
    const QVariantList& a = m.args;
    if (verb == QLatin1String("count")) {
        answer(sim, m, {int(m_presets.size())});
        return true;
    }
    if (verb == QLatin1String("info")) {
        const QList<SimPreset> list = presets();
        // A missing or non-int index becomes -1 and is echoed as such in the "no preset" reply.
        const int i = !a.isEmpty() && isInt(a[0]) ? a[0].toInt() : -1;
        if (i >= 0 && i < list.size()) {
            const SimPreset& p = list[i];
            answer(sim, m, {i, p.slot, p.name, p.scope, p.size});
        } else {
            answer(sim, m, {i, -1, QString(), QString(), 0});
        }
        return true;
    }
    if (verb == QLatin1String("save")) {
        if (a.size() < 2 || !isText(a[0]) || !isText(a[1])) {
            answer(sim, m, {QString(), QString(), kBadRequest});
            return true;
        }
        const QString scope = a[0].toString();
        const QString name = a[1].toString();
        // A forced code skips add() altogether, so the store stays as it was even if the code
        // looks like a success.
        const int code = m_forcedSaveCode ? *m_forcedSaveCode : add(scope, name);
        answer(sim, m, {scope, name, code});
        return true;
    }
    if (verb == QLatin1String("load")) {
        const QString name = !a.isEmpty() && isText(a[0]) ? a[0].toString() : QString();
        const bool found = std::any_of(m_presets.begin(), m_presets.end(),
                                       [&name](const SimPreset& p) { return p.name == name; });
        // Only names that were found are logged; a failed load shows up just in its reply.
        if (found)
            m_loads << name;
        answer(sim, m, {name, found ? 1 : -1});
        return true;
    }
    if (verb == QLatin1String("reset")) {
        m_resets << (!a.isEmpty() && isText(a[0]) ? a[0].toString() : QString());
        return true;
    }
    return false;
}

SimPresetStore* installPresetHandlers(DeviceSim& sim)
{
    auto* store = new SimPresetStore(&sim);
    QPointer<SimPresetStore> guard(store);
    sim.addHandler(kPresetPrefix, [guard](DeviceSim& s, const SimMessage& m) { return guard && guard->handle(s, m); });
    return store;
}

} // namespace velto::sim
