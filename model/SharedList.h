#pragma once
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

// A list of values shared between copies until one of them changes. The song keeps each
// track's notes in one: song undo keeps hundreds of whole songs, and an edit usually
// touches one track, so the other tracks' notes stay one list in memory.
//
// Reading (const access) never copies. Any access that may change the notes (non-const
// begin, end, [], front, back, edit(), and every changing call) first gives this list its
// own copy when it shares one. Iterators and references taken for a change stay valid
// only while no copy of the song is made: take them after pushing the undo step.
template <typename Item>
class SharedList
{
public:
    using value_type = Item;
    using size_type = typename std::vector<Item>::size_type;
    using iterator = typename std::vector<Item>::iterator;
    using const_iterator = typename std::vector<Item>::const_iterator;

    SharedList() = default;
    SharedList (std::initializer_list<Item> items) : items (std::make_shared<std::vector<Item>> (items)) {}
    SharedList (std::vector<Item> v) : items (std::make_shared<std::vector<Item>> (std::move (v))) {}
    SharedList& operator= (std::vector<Item> v)
    {
        items = std::make_shared<std::vector<Item>> (std::move (v));
        return *this;
    }
    SharedList& operator= (std::initializer_list<Item> list)
    {
        items = std::make_shared<std::vector<Item>> (list);
        return *this;
    }

    // Reading.
    const std::vector<Item>& read() const noexcept { return items != nullptr ? *items : emptyList; }
    operator const std::vector<Item>&() const noexcept { return read(); }
    size_type size() const noexcept { return read().size(); }
    bool empty() const noexcept { return read().empty(); }
    const Item& operator[] (size_type i) const noexcept { return read()[i]; }
    const Item& front() const noexcept { return read().front(); }
    const Item& back() const noexcept { return read().back(); }
    const Item* data() const noexcept { return read().data(); }
    const_iterator begin() const noexcept { return read().begin(); }
    const_iterator end() const noexcept { return read().end(); }
    const_iterator cbegin() const noexcept { return read().begin(); }
    const_iterator cend() const noexcept { return read().end(); }

    // Whether the two lists are one list in memory.
    bool sharesWith (const SharedList& other) const noexcept { return items != nullptr && items == other.items; }

    // Changing: the list's own vector (taken as a copy when it was shared).
    std::vector<Item>& edit()
    {
        if (items == nullptr)
            items = std::make_shared<std::vector<Item>>();
        else if (items.use_count() > 1)
            items = std::make_shared<std::vector<Item>> (*items);
        return *items;
    }

    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    Item& operator[] (size_type i) { return edit()[i]; }
    Item& front() { return edit().front(); }
    Item& back() { return edit().back(); }

    void push_back (const Item& item) { edit().push_back (item); }
    template <typename... Args>
    Item& emplace_back (Args&&... args) { return edit().emplace_back (std::forward<Args> (args)...); }
    void pop_back() { edit().pop_back(); }
    void clear() { items = nullptr; }
    void reserve (size_type n) { edit().reserve (n); }
    void resize (size_type n) { edit().resize (n); }

    // Positions may come from a list still shared: they are taken as indices first.
    iterator insert (const_iterator position, const Item& item)
    {
        const auto at = position - read().begin();
        auto& v = edit();
        return v.insert (v.begin() + at, item);
    }
    template <typename InputIt>
    iterator insert (const_iterator position, InputIt first, InputIt last)
    {
        const auto at = position - read().begin();
        auto& v = edit();
        return v.insert (v.begin() + at, first, last);
    }
    iterator erase (const_iterator position)
    {
        const auto at = position - read().begin();
        auto& v = edit();
        return v.erase (v.begin() + at);
    }
    iterator erase (const_iterator first, const_iterator last)
    {
        const auto from = first - read().begin(), to = last - read().begin();
        auto& v = edit();
        return v.erase (v.begin() + from, v.begin() + to);
    }

    friend bool operator== (const SharedList& a, const SharedList& b) { return a.read() == b.read(); }

private:
    std::shared_ptr<std::vector<Item>> items;   // null: empty
    static inline const std::vector<Item> emptyList {};
};
