// An object's time table as its record holds it: published whole, so a
// reader's snapshot stays valid while a reload or an edit replaces the table.
#pragma once

#include <atomic>
#include <memory>

struct TObjTimeTable; // TimeTables.h

// A table published whole: readers take a snapshot, a writer replaces it.
template <typename T> class TPublishedTable {
public:
    // The current table; null when there is none.
    std::shared_ptr<T> Load() const { return table_.load(); }
    // The old table is released after the swap, by its last holder.
    void Store(std::shared_ptr<T> table) { table = table_.exchange(std::move(table)); }

private:
    // One pointer and its count: every object record holds one.
    std::atomic<std::shared_ptr<T>> table_;
};

class TTimeTableRef : public TPublishedTable<TObjTimeTable> {
public:
    TTimeTableRef() = default;
    // Copies are deep: a copied object owns its entries.
    TTimeTableRef(const TTimeTableRef& other);
    TTimeTableRef& operator=(const TTimeTableRef& other);
    ~TTimeTableRef();
};
