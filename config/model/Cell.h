// Stable handles to model objects.
//
// Objects, devices and modules refer to each other through cells. A cell owns
// the object it was created for; freeing the object leaves the cell in place,
// reading as none, so a link that outlives its target never dangles. A cell is
// never reused for another object.
#pragma once

#include <memory>
#include <utility>

namespace quintor {

template <class T>
class Cell {
public:
    Cell() = default;

    // A new cell owning obj.
    static Cell create(std::unique_ptr<T> obj) {
        Cell cell;
        cell.slot_ = std::make_shared<Slot>();
        cell.slot_->object = std::move(obj);
        return cell;
    }

    // The live object, or nullptr for a nil cell or a freed object.
    T* get() const { return slot_ ? slot_->object.get() : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // True for the nil cell (no cell at all), false for a cell whose object was freed.
    bool isNil() const { return !slot_; }

    // Frees the object; every copy of this cell then reads as none.
    void free() {
        if (slot_) {
            // Move out first: the destructor may look at its own cell.
            std::unique_ptr<T> dying = std::move(slot_->object);
        }
    }

    void reset() { slot_.reset(); }

    // Same cell (not merely the same object state).
    friend bool operator==(const Cell& a, const Cell& b) { return a.slot_ == b.slot_; }

private:
    struct Slot {
        std::unique_ptr<T> object;
    };
    std::shared_ptr<Slot> slot_;
};

} // namespace quintor
