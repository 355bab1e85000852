// The names of the unknown elements the tree of visible elements has seen
// (custom elements, svg's path and g, ...), each given a slot that stays
// its own while an element of that name is open. An end tag finds its
// name's slot in a few steps whatever the page: names are compared whole
// (the first kMaxTagName bytes, the length and the hash of any bytes past
// them), and the table is reached through a hash keyed afresh for each
// process, so no page can make its names pile up in one place.
//
// Slots are reused: a name with no open element keeps its slot until the
// slot is wanted for another name. As at most kMaxOpenElements elements
// are open, at most that many slots are in use at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

class OpenNames {
  public:
    static constexpr std::size_t kSlots = 512;
    static constexpr int kNone = -1;

    // The slot of the tag's name, or kNone when the name has none.
    int Find(const Tag& tag) const;
    // The slot of the tag's name, given one when it has none. At most
    // kSlots / 2 names may have an open element at a time.
    int Add(const Tag& tag);

    // The innermost open element of the slot's name, in HTML (0) or in svg
    // and math (1): an index of the open elements, -1 for none. A slot
    // whose name has an open element is not given to another name.
    std::int16_t& Innermost(int slot, int space) {
        return slots_[static_cast<std::size_t>(slot)].innermost[space];
    }
    std::int16_t Innermost(int slot, int space) const {
        return slots_[static_cast<std::size_t>(slot)].innermost[space];
    }

  private:
    struct Key {
        std::uint64_t words[kMaxTagName / 8];
        std::uint32_t overflow;
        std::uint8_t length;
        bool tooLong;
    };
    struct Slot {
        Key key;
        std::uint64_t hash;
        std::int16_t innermost[2];
    };
    static constexpr std::size_t kIndexSize = 2 * kSlots;  // at most half full
    static constexpr std::uint16_t kEmpty = 0xFFFF;

    static Key KeyOf(const Tag& tag);
    static bool SameKey(const Key& a, const Key& b);
    static std::uint64_t Hash(const Key& key);
    static std::size_t Home(std::uint64_t hash) { return hash >> (64 - 10); }
    static_assert(std::size_t{1} << 10 == kIndexSize);
    // Where the slot of the name is in the index, or where it would go.
    std::size_t Probe(const Key& key, std::uint64_t hash) const;
    void RemoveFromIndex(std::uint16_t slot);
    int TakeSlot();

    // Made on the first unknown name: most pages have few.
    std::vector<Slot> slots_;
    std::vector<std::uint16_t> index_;  // slot numbers by hash, open addressing
    std::size_t taken_ = 0;             // slots given a name so far
    std::size_t hand_ = 0;              // where the search for a slot to reuse goes on
};

}  // namespace qoril::convert
