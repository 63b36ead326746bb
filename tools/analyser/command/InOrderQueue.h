#pragma once

#include <map>
#include <mutex>
#include <vector>

/** Hands items finished in any order, by any thread, to one reader in the order of their
    indices: the reader takes an item only once it and every item before it are in. Only the
    items waiting for an earlier one are held. */
template <typename Item>
class InOrderQueue final
{
public:
    /** Adds the item with this index; any thread. */
    void put (size_t index, Item&& item)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        waiting.emplace (index, std::move (item));
    }

    /** Takes every item that is next in order, in order. */
    std::vector<Item> takeReady()
    {
        std::vector<Item> ready;
        const std::lock_guard<std::mutex> lock (mutex);

        for (auto next = waiting.find (nextIndex); next != waiting.end(); next = waiting.find (nextIndex))
        {
            ready.push_back (std::move (next->second));
            waiting.erase (next);
            ++nextIndex;
        }

        return ready;
    }

private:
    std::mutex mutex;
    std::map<size_t, Item> waiting;
    size_t nextIndex = 0;
};
