// An object's time table as its record holds it: published whole, so a
// reader's snapshot stays valid while a reload or an edit replaces the table.
#pragma once

#include <memory>
#include <mutex>

struct TObjTimeTable; // TimeTables.h

// A table published whole: readers take a snapshot, a writer replaces it.
template <typename T> class TPublishedTable {
public:
    // The current table; null when there is none.
    std::shared_ptr<T> Load() const {
        std::lock_guard lock(mutex_);
        return table_;
    }
    // The old table is released outside the lock, by its last holder.
    void Store(std::shared_ptr<T> table) {
        std::lock_guard lock(mutex_);
        table_.swap(table);
    }

private:
    // Held only to copy or swap the pointer.
    mutable std::mutex mutex_;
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
