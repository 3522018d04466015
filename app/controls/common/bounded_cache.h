#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <list>
#include <utility>

namespace velto {

// A real inside a cache key. Equal only when the bits are: a picture drawn
// for -0 is not assumed to be the one for 0, and a NaN still finds its own
// entry instead of filling the cache with copies.
class ExactReal {
public:
    constexpr ExactReal(double value = 0) : m_bits(std::bit_cast<std::uint64_t>(value)) {}
    constexpr operator double() const { return std::bit_cast<double>(m_bits); }
    constexpr bool operator==(const ExactReal&) const = default;
    friend size_t qHash(ExactReal r, size_t seed = 0) noexcept { return ::qHash(quint64(r.m_bits), seed); }

private:
    std::uint64_t m_bits;
};

// Which entry goes when a new one would pass the capacity.
enum class CacheEviction {
    // The one used longest ago: a hit makes an entry the newest.
    leastRecentlyUsed,
    // The one stored first: a hit leaves the order alone, so an entry that
    // stops being stored again ages out even while it is drawn.
    firstStored,
};

// A store of at most `capacity` values under typed keys (a Key has
// operator== and a qHash). Values stay where they are until evicted,
// replaced or cleared, so a pointer from find() lasts until then.
template <typename Key, typename Value, CacheEviction Eviction = CacheEviction::leastRecentlyUsed>
class BoundedCache {
public:
    explicit BoundedCache(int capacity) : m_capacity(std::max(1, capacity)) {}

    // The index holds the entries' positions: a copy's would point into the
    // original, while a move takes the entries along where they stand.
    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;
    BoundedCache(BoundedCache&&) = default;
    BoundedCache& operator=(BoundedCache&&) = default;

    int capacity() const { return m_capacity; }
    int size() const { return int(m_index.size()); }

    // nullptr on a miss.
    const Value* find(const Key& key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        if constexpr (Eviction == CacheEviction::leastRecentlyUsed)
            m_entries.splice(m_entries.end(), m_entries, *it);
        return &(*it)->second;
    }

    // Stores `value` and returns it. An equal key's value is replaced where
    // it stands (the newest, for least recently used).
    const Value& insert(const Key& key, Value value)
    {
        if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
            (*it)->second = std::move(value);
            if constexpr (Eviction == CacheEviction::leastRecentlyUsed)
                m_entries.splice(m_entries.end(), m_entries, *it);
            return (*it)->second;
        }
        while (int(m_entries.size()) >= m_capacity) {
            m_index.remove(m_entries.front().first);
            m_entries.pop_front();
        }
        m_entries.emplace_back(key, std::move(value));
        m_index.insert(key, std::prev(m_entries.end()));
        return m_entries.back().second;
    }

    // The value under `key`, made by `make()` and stored on a miss.
    template <typename Make>
    const Value& findOrMake(const Key& key, Make&& make)
    {
        if (const Value* held = find(key))
            return *held;
        return insert(key, std::forward<Make>(make)());
    }

    // From the next to go to the last.
    QList<Key> keys() const
    {
        QList<Key> out;
        out.reserve(qsizetype(m_entries.size()));
        for (const auto& entry : m_entries)
            out << entry.first;
        return out;
    }

    void clear()
    {
        m_index.clear();
        m_entries.clear();
    }

private:
    using Entries = std::list<std::pair<Key, Value>>;
    int m_capacity;
    Entries m_entries; // the next to go first
    QHash<Key, typename Entries::iterator> m_index;
};

} // namespace velto
