// An object's time table as its record holds it: published whole, so a
// reader's snapshot stays valid while a reload or an edit replaces the table.
#pragma once

#include <memory>

struct TObjTimeTable; // TimeTables.h

// A table published whole: readers take a snapshot, a writer replaces it.
template <typename T> class TPublishedTable {
public:
    // The current table; null when there is none.
    std::shared_ptr<T> Load() const { return std::atomic_load(&table_); }
    // The old table is released after the swap, by its last holder.
    void Store(std::shared_ptr<T> table) { table = std::atomic_exchange(&table_, std::move(table)); }

private:
    // Read and written only through the atomic functions above (the library
    // guards them with a pool of locks), so each object record holds just the pointer.
    std::shared_ptr<T> table_;
};

class TTimeTableRef : public TPublishedTable<TObjTimeTable> {
public:
    TTimeTableRef() = default;
    // Copies are deep: a copied object owns its entries.
    TTimeTableRef(const TTimeTableRef& other);
    TTimeTableRef& operator=(const TTimeTableRef& other);
    ~TTimeTableRef();
};
