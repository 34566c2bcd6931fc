// An object's time table as its record holds it: published whole, so a
// reader's snapshot stays valid while a reload or an edit replaces the table.
#pragma once

#include <memory>
#include <mutex>

struct TObjTimeTable; // TimeTables.h

class TTimeTableRef {
public:
    TTimeTableRef() = default;
    // Copies are deep: a copied object owns its entries.
    TTimeTableRef(const TTimeTableRef& other);
    TTimeTableRef& operator=(const TTimeTableRef& other);
    ~TTimeTableRef();

    // The current table; null when the object has none.
    std::shared_ptr<TObjTimeTable> Load() const {
        std::lock_guard lock(mutex_);
        return table_;
    }
    // The old table is released outside the lock, by its last holder.
    void Store(std::shared_ptr<TObjTimeTable> table) {
        std::lock_guard lock(mutex_);
        table_.swap(table);
    }

private:
    // Held only to copy or swap the pointer.
    mutable std::mutex mutex_;
    std::shared_ptr<TObjTimeTable> table_;
};
