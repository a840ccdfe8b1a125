#pragma once
// The live components of one kind that an engine advances each frame (animators, particle
// effects). A member remembers its list and its place, so that it leaves in constant time, from
// the list it joined, whichever engine is current when it goes.
//
//   LiveListed<T> listed_                    what a listed component keeps (a member)
//   list.add(item), LiveList<T>::remove(item)   joins; leaves in constant time
//   list.items()                             the members, in no fixed order
#include <cstddef>
#include <vector>

namespace platform {

template <class T>
class LiveList;

// What a listed component keeps: a member `LiveListed<T> listed_`.
template <class T>
struct LiveListed {
    LiveList<T>* list = nullptr;
    size_t index = 0;
};

template <class T>
class LiveList {
public:
    void add(T& item) {
        item.listed_ = {this, items_.size()};
        items_.push_back(&item);
    }
    static void remove(T& item) {
        LiveList& l = *item.listed_.list;
        T* const last = l.items_.back();
        l.items_[item.listed_.index] = last;
        last->listed_.index = item.listed_.index;
        l.items_.pop_back();
        item.listed_ = {};
    }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace platform
