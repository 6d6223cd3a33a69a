#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <list>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace folvarin {

// A map that iterates in the order keys were first added. Documents, payroll sums and the
// logout flush walk the domain maps and depend on that order. Values live in list nodes, so a
// reference to a value stays valid while other keys are added or removed. Most maps are a year's
// months: up to kLinearUpTo keys are found by walking the list, so an entry costs one allocation;
// the hash index is built once a map grows past that.
template<typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap
{
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using List = std::list<value_type>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init)
    {
        for (const auto &kv : init)
            insert_or_assign(kv.first, kv.second);
    }
    OrderedMap(const OrderedMap &other) { copyFrom(other); }
    OrderedMap &operator=(const OrderedMap &other)
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    // std::list keeps its nodes (and so our stored iterators) when moved.
    OrderedMap(OrderedMap &&) noexcept = default;
    OrderedMap &operator=(OrderedMap &&) noexcept = default;

    static constexpr std::size_t kLinearUpTo = 16;

    bool contains(const K &key) const { return find(key) != end(); }
    std::size_t count(const K &key) const { return contains(key) ? 1 : 0; }

    iterator find(const K &key) { return locate(key); }
    const_iterator find(const K &key) const { return const_cast<OrderedMap *>(this)->locate(key); }

    // The stored value, or null when the key is absent.
    V *value(const K &key)
    {
        auto it = locate(key);
        return it == m_items.end() ? nullptr : &it->second;
    }
    const V *value(const K &key) const { return const_cast<OrderedMap *>(this)->value(key); }
    V valueOr(const K &key, const V &fallback) const
    {
        const V *v = value(key);
        return v ? *v : fallback;
    }

    V &at(const K &key)
    {
        V *v = value(key);
        if (!v)
            throw std::out_of_range("OrderedMap::at");
        return *v;
    }
    const V &at(const K &key) const
    {
        const V *v = value(key);
        if (!v)
            throw std::out_of_range("OrderedMap::at");
        return *v;
    }

    // Adds a default value at the end when the key is new.
    V &operator[](const K &key) { return try_emplace(key).first->second; }

    template<typename... Args>
    std::pair<iterator, bool> try_emplace(const K &key, Args &&...args)
    {
        auto it = locate(key);
        if (it != m_items.end())
            return {it, false};
        m_items.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        auto last = std::prev(m_items.end());
        if (m_indexed)
            m_index.emplace(key, last);
        else if (m_items.size() > kLinearUpTo)
            buildIndex(m_items.size());
        return {last, true};
    }

    // Replaces the value in place (keeping the key's position) or appends a new entry.
    template<typename M>
    std::pair<iterator, bool> insert_or_assign(const K &key, M &&v)
    {
        auto it = locate(key);
        if (it != m_items.end()) {
            it->second = std::forward<M>(v);
            return {it, false};
        }
        return try_emplace(key, std::forward<M>(v));
    }

    std::size_t erase(const K &key)
    {
        auto it = locate(key);
        if (it == m_items.end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    iterator erase(const_iterator pos)
    {
        if (m_indexed)
            m_index.erase(pos->first);
        return m_items.erase(pos);
    }

    void clear()
    {
        m_index.clear();
        m_indexed = false;
        m_items.clear();
    }

    // Room in the index for `n` keys, so it is not rebuilt as they come; a small map needs none.
    void reserve(std::size_t n)
    {
        if (n > kLinearUpTo)
            buildIndex(n);
    }

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    const_iterator cbegin() const { return m_items.cbegin(); }
    const_iterator cend() const { return m_items.cend(); }

    std::vector<K> keys() const
    {
        std::vector<K> out;
        out.reserve(m_items.size());
        for (const auto &kv : m_items)
            out.push_back(kv.first);
        return out;
    }

    // Equal when both hold the same entries in the same order.
    friend bool operator==(const OrderedMap &a, const OrderedMap &b)
    {
        if (a.size() != b.size())
            return false;
        auto ia = a.begin();
        for (auto ib = b.begin(); ib != b.end(); ++ia, ++ib) {
            if (!(ia->first == ib->first) || !(ia->second == ib->second))
                return false;
        }
        return true;
    }

private:
    iterator locate(const K &key)
    {
        if (m_indexed) {
            auto it = m_index.find(key);
            return it == m_index.end() ? m_items.end() : it->second;
        }
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->first == key)
                return it;
        }
        return m_items.end();
    }
    void buildIndex(std::size_t room)
    {
        if (!m_indexed) {
            m_index.reserve(room);
            for (auto it = m_items.begin(); it != m_items.end(); ++it)
                m_index.emplace(it->first, it);
            m_indexed = true;
        } else {
            m_index.reserve(room);
        }
    }

    void copyFrom(const OrderedMap &other)
    {
        for (const auto &kv : other.m_items)
            try_emplace(kv.first, kv.second);
    }

    List m_items;
    std::unordered_map<K, iterator, Hash> m_index;
    bool m_indexed = false;
};

} // namespace folvarin
