// An object's time table as its record holds it: published whole, so a
// reader's snapshot stays valid while a reload or an edit replaces the table.
#pragma once

#include <atomic>
#include <memory>

struct TObjTimeTable; // TimeTables.h

class TTimeTableRef {
public:
    TTimeTableRef() = default;
    // Copies are deep: a copied object owns its entries.
    TTimeTableRef(const TTimeTableRef& other);
    TTimeTableRef& operator=(const TTimeTableRef& other);
    ~TTimeTableRef();

    // The current table; null when the object has none.
    std::shared_ptr<TObjTimeTable> Load() const { return table_.load(); }
    void Store(std::shared_ptr<TObjTimeTable> table) { table_.store(std::move(table)); }

private:
    std::atomic<std::shared_ptr<TObjTimeTable>> table_;
};
