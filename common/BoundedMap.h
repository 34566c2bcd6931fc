#pragma once
// Keyed state bounded in size (the tables keyed on a caller's address or on a
// name). Its policy says, in one place, the three things such a table decides:
//
// | policy member         | says                                                          |
// |-----------------------|---------------------------------------------------------------|
// | `Capacity`            | keys kept at most; a fold may make the rest's one more        |
// | `Rank(value)`         | the drop order: a new key beyond Capacity first drops the     |
// |                       | key of the lowest rank, of equal ranks the first by key order |
// | `RestKey()`, `Fold()` | optional: what a dropped key counts as; without them it is    |
// |                       | forgotten (new again when it comes back), with them its value |
// |                       | is folded into the entry of RestKey, which is never dropped   |
// | `Indexed`             | optional, true: the lowest rank is kept in an ordered index   |
// |                       | (a drop in log n) instead of found by a walk over the keys    |
//
// With an index, what Rank reads changes only inside Edit, which takes the
// entry out of the index and puts it back with its new rank: find, begin/end,
// Touch and Lowest hand out const entries only. Without one, the rank is read
// when a key is dropped, so entries may change anywhere.
// Not locked: the table's owner guards it.

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <utility>

template <class Key, class Value, class Policy> class TBoundedMap {
public:
    using TRank = decltype(Policy::Rank(std::declval<const Value&>()));
    using iterator = typename std::map<Key, Value>::iterator;
    using const_iterator = typename std::map<Key, Value>::const_iterator;

    static constexpr std::size_t Capacity = Policy::Capacity;
    static constexpr bool Indexed = [] {
        if constexpr (requires { Policy::Indexed; })
            return Policy::Indexed;
        else
            return false;
    }();
    static constexpr bool Folds = requires(Value & rest, const Value& dropped) {
        Policy::RestKey();
        Policy::Fold(rest, dropped);
    };

    // The key's entry, made (a value-initialised Value) when it has none; a
    // made key beyond Capacity first drops the lowest-ranked one. With an
    // index, read-only (a change goes through Edit).
    Value& Touch(const Key& key)
        requires(!Indexed)
    {
        return Made(key)->second;
    }
    const Value& Touch(const Key& key)
        requires(Indexed)
    {
        return Made(key)->second;
    }

    // f(entry) on the key's entry, made as Touch makes it; its rank is read
    // anew after f. Gives back what f gives.
    template <class F> decltype(auto) Edit(const Key& key, F&& f) {
        const iterator it = Made(key);
        if constexpr (Indexed) index_.erase({Policy::Rank(it->second), it->first});
        struct TReindex {
            TBoundedMap& map;
            iterator it;
            ~TReindex() {
                if constexpr (Indexed) map.index_.insert({Policy::Rank(it->second), it->first});
            }
        } reindex{*this, it};
        return std::invoke(std::forward<F>(f), it->second);
    }

    // A full table drops its lowest-ranked key (counting as the policy says),
    // so a new key fits. A table that folds holds at most Capacity + 1 keys:
    // the fold may make the rest's.
    void MakeRoom() {
        if (map_.size() >= Capacity && !map_.empty()) DropLowest();
    }

    iterator find(const Key& key)
        requires(!Indexed)
    {
        return map_.find(key);
    }
    const_iterator find(const Key& key) const { return map_.find(key); }
    bool contains(const Key& key) const { return map_.count(key) > 0; }
    iterator erase(const_iterator it) {
        if constexpr (Indexed) index_.erase({Policy::Rank(it->second), it->first});
        return map_.erase(it);
    }
    void erase(const Key& key) {
        if (const const_iterator it = map_.find(key); it != map_.end()) erase(it);
    }
    // Drops every entry pred(key, value) holds; they count as nothing.
    template <class Pred> void erase_if(Pred pred) {
        for (iterator it = map_.begin(); it != map_.end();)
            it = pred(std::as_const(it->first), std::as_const(it->second)) ? erase(it) : std::next(it);
    }
    void clear() {
        map_.clear();
        index_.clear();
    }

    iterator begin()
        requires(!Indexed)
    {
        return map_.begin();
    }
    iterator end()
        requires(!Indexed)
    {
        return map_.end();
    }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }

    // The lowest-ranked key but the rest's (folding the rest into itself
    // would free nothing); none when the rest is all there is.
    iterator Lowest()
        requires(!Indexed)
    {
        const const_iterator lowest = std::as_const(*this).Lowest();
        return map_.erase(lowest, lowest); // the same entry, mutable
    }
    const_iterator Lowest() const {
        const auto droppable = [](const Key& key) {
            if constexpr (Folds)
                return !(key == Policy::RestKey());
            else
                return true;
        };
        if constexpr (Indexed) {
            for (const auto& [rank, key] : index_)
                if (droppable(key)) return map_.find(key);
            return map_.end();
        } else {
            const_iterator lowest = map_.end();
            for (const_iterator it = map_.begin(); it != map_.end(); ++it)
                if (droppable(it->first) &&
                    (lowest == map_.end() || Policy::Rank(it->second) < Policy::Rank(lowest->second)))
                    lowest = it;
            return lowest;
        }
    }

    // Drops the lowest-ranked key now (counting as the policy says).
    void DropLowest() {
        const const_iterator lowest = std::as_const(*this).Lowest();
        if (lowest == map_.end()) return;
        if constexpr (Indexed) index_.erase({Policy::Rank(lowest->second), lowest->first});
        const auto dropped = map_.extract(lowest);
        if constexpr (Folds) {
            iterator rest = map_.find(Policy::RestKey());
            if (rest == map_.end())
                rest = map_.try_emplace(Policy::RestKey()).first;
            else if constexpr (Indexed)
                index_.erase({Policy::Rank(rest->second), rest->first});
            Policy::Fold(rest->second, dropped.mapped());
            if constexpr (Indexed) index_.insert({Policy::Rank(rest->second), rest->first});
        }
    }

private:
    iterator Made(const Key& key) {
        iterator it = map_.find(key);
        if (it != map_.end()) return it;
        MakeRoom();
        it = map_.try_emplace(key).first; // the rest's key may have been made by a fold
        if constexpr (Indexed) index_.insert({Policy::Rank(it->second), it->first});
        return it;
    }

    std::map<Key, Value> map_;
    std::set<std::pair<TRank, Key>> index_; // with Indexed: (rank, key) of every entry
};
