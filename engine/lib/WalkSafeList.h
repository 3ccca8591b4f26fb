#pragma once
// WalkSafeList: an ordered list whose walks survive changes that the walked items make. Use it
// wherever a walk calls out to listeners or objects that may add or remove entries (their own
// or others'), start another walk of the same list, or clear it.
//
// A walk (forEach, first to last; forEachReverse, last to first) visits exactly the entries
// that were in the list when it began and are still in it when their turn comes, in the order
// they had when it began:
//   - an entry removed during the walk, before its turn, is not visited;
//   - an entry inserted or appended during the walk is not visited by that walk, also when it
//     carries the same value as one removed meanwhile (an object deleted and a new one made at
//     the same address);
//   - an entry moved during the walk (move) stays the same entry: visited once, in its turn;
//   - no entry is visited twice by one walk; walks nest.
// The indexed walks also hand over the entry's index in the list at the moment of its visit.
// A walk reads the list itself until something changes it; only then do the walks in progress
// take a copy of the list as it was (so a walk that nothing changes costs no copy and no
// allocation, and looks nothing up).
// Entries are values (pointers, usually), duplicates allowed; the list owns nothing. The list
// must outlive its walks. Not thread-safe: one thread at a time, as its owner's rules say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TeskLib {

template <typename T> class WalkSafeList {
public:
    typedef typename std::vector<T>::const_iterator const_iterator;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    WalkSafeList() = default;
    WalkSafeList(const WalkSafeList&) = delete;
    WalkSafeList& operator=(const WalkSafeList&) = delete;

    std::size_t size() const { return mItems.size(); }
    bool empty() const { return mItems.empty(); }
    const T& operator[](std::size_t index) const { return mItems[index]; }
    const T& front() const { return mItems.front(); }
    const T& back() const { return mItems.back(); }
    const_iterator begin() const { return mItems.begin(); }
    const_iterator end() const { return mItems.end(); }
    // The entries as a plain vector, for reading.
    const std::vector<T>& items() const { return mItems; }

    // Index of the first entry equal to item, or npos.
    std::size_t indexOf(const T& item) const {
        for (std::size_t i = 0; i < size(); ++i) {
            if ((*this)[i] == item) {
                return i;
            }
        }
        return npos;
    }
    bool contains(const T& item) const { return indexOf(item) != npos; }

    // Indexes are the list's (size(), operator[]), never the storage's: a storage laid out
    // otherwise (a gap at its front once) must not change what they name. An append that took
    // the storage's length, gap included, inserted past the list's end once the gap closed, and
    // the list then held slots that were never entries or that named objects already gone.
    void pushBack(const T& item) { insert(size(), item); }

    // Room for n entries without growing (also for the walks' copy).
    void reserve(std::size_t n) {
        mItems.reserve(n);
        mSerials.reserve(n);
        mLive.reserve(n);
    }

    // index <= size().
    void insert(std::size_t index, const T& item) { place(index, item, mNextSerial++); }

    // index < size().
    void erase(std::size_t index) {
        beforeChange();
        const std::vector<uint64_t>::iterator live =
            std::lower_bound(mLive.begin(), mLive.end(), mSerials[index]);
        if (live != mLive.end() && *live == mSerials[index]) {
            mLive.erase(live);
        }
        take(index);
    }

    // Moves the entry at `from` so that it ends up at `to` (both < size()); it stays the same
    // entry for the walks in progress.
    void move(std::size_t from, std::size_t to) {
        beforeChange();
        const T item = mItems[from];
        const uint64_t serial = mSerials[from];
        take(from);
        place(to, item, serial);
    }

    // Removes the first entry equal to item; false when there is none.
    bool remove(const T& item) {
        const std::size_t index = indexOf(item);
        if (index == npos) {
            return false;
        }
        erase(index);
        return true;
    }

    // Removes every entry equal to item; returns how many.
    std::size_t removeAll(const T& item) {
        std::size_t removed = 0;
        for (std::size_t i = size(); i-- > 0;) {
            if ((*this)[i] == item) {
                erase(i);
                ++removed;
            }
        }
        return removed;
    }

    // Removes everything; walks in progress visit nothing more.
    void clear() {
        beforeChange();
        mItems.clear();
        mSerials.clear();
        mLive.clear();
    }

    // Calls visit(item) for each entry, first to last (see the rules above).
    template <typename Visit> void forEach(Visit visit) { walk(false, visit); }

    // Calls visit(item) for each entry, last to first (see the rules above).
    template <typename Visit> void forEachReverse(Visit visit) { walk(true, visit); }

    // Calls visit(item, index) for each entry, first to last; index is where the entry is when
    // it is visited.
    template <typename Visit> void forEachIndexed(Visit visit) { walkIndexed(false, visit); }

    // Calls visit(item, index) for each entry, last to first; index as above.
    template <typename Visit> void forEachReverseIndexed(Visit visit) { walkIndexed(true, visit); }

private:
    // A walk in progress; the list keeps them innermost first.
    struct Walk {
        Walk* outer = nullptr;
        // Set by the first change during the walk, together with the copy of the list as it was
        // before that change.
        bool changed = false;
        std::vector<T> items;
        std::vector<uint64_t> serials;
    };

    // Each walk that still reads the list itself takes its copy before the list changes.
    void beforeChange() {
        for (Walk* walk = mWalks; walk != nullptr; walk = walk->outer) {
            if (!walk->changed) {
                walk->items = mItems;
                walk->serials = mSerials;
                walk->changed = true;
            }
        }
    }

    void place(std::size_t index, const T& item, uint64_t serial) {
        beforeChange();
        mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(index), item);
        mSerials.insert(mSerials.begin() + static_cast<std::ptrdiff_t>(index), serial);
        // A new entry's serial is the largest yet; only a moved entry's is there already.
        if (mLive.empty() || mLive.back() < serial) {
            mLive.push_back(serial);
        } else {
            const std::vector<uint64_t>::iterator live =
                std::lower_bound(mLive.begin(), mLive.end(), serial);
            if (live == mLive.end() || *live != serial) {
                mLive.insert(live, serial);
            }
        }
    }

    void take(std::size_t index) {
        mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(index));
        mSerials.erase(mSerials.begin() + static_cast<std::ptrdiff_t>(index));
    }

    template <typename Visit> void walk(bool reverse, Visit& visit) {
        walkIndexed(
            reverse, [&visit](const T& item, std::size_t) { visit(item); }, false);
    }

    template <typename Visit> void walkIndexed(bool reverse, Visit visit, bool wantIndex = true) {
        if (mItems.empty()) {
            return;
        }
        Walk current;
        current.outer = mWalks;
        mWalks = &current;
        // Takes the walk off the list however it ends; walks end innermost first.
        struct Done {
            WalkSafeList& list;
            Walk& finished;
            ~Done() { list.mWalks = finished.outer; }
        } done{*this, current};
        const std::size_t n = mItems.size();
        // Entries visited so far.
        std::size_t k = 0;
        // Until the first change, the list is as it was: its entries, at their indexes. The
        // copies below: the visit may change the list under a reference.
        if (reverse) {
            std::size_t i = n;
            while (i > 0 && !current.changed) {
                --i;
                const T item = mItems[i];
                visit(item, i);
            }
            k = n - i;
        } else {
            for (; k < n && !current.changed; ++k) {
                const T item = mItems[k];
                visit(item, k);
            }
        }
        for (; k < n; ++k) {
            const std::size_t i = reverse ? n - 1 - k : k;
            const uint64_t serial = current.serials[i];
            if (!std::binary_search(mLive.begin(), mLive.end(), serial)) {
                continue;
            }
            const T item = current.items[i];
            visit(item, wantIndex ? find(serial, i) : i);
        }
    }

    // Index of the live entry with that serial; searched from near, where changes elsewhere in
    // the list usually leave it.
    std::size_t find(uint64_t serial, std::size_t near) const {
        const std::size_t n = mSerials.size();
        std::size_t down = near < n ? near + 1 : n;
        std::size_t up = near + 1;
        while (down > 0 || up < n) {
            if (down > 0 && mSerials[--down] == serial) {
                return down;
            }
            if (up < n && mSerials[up++] == serial) {
                return up - 1;
            }
        }
        return npos;
    }

    std::vector<T> mItems;
    // One serial per entry, parallel to mItems: it names the entry, never reused.
    std::vector<uint64_t> mSerials;
    // The serials of the entries in the list, ascending: a new entry only appends its serial.
    std::vector<uint64_t> mLive;
    uint64_t mNextSerial = 0;
    // The innermost walk in progress, or null.
    Walk* mWalks = nullptr;
};

} // namespace TeskLib
