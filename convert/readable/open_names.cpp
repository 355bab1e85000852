#include "convert/readable/open_names.h"

#include <chrono>
#include <random>

namespace qoril::convert {

namespace {

// The hash's keys, drawn once for the process: a page cannot know them, so
// it cannot choose names that meet in the index.
struct HashKeys {
    std::uint64_t k[6];
    HashKeys() {
        std::uint64_t seed =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (static_cast<std::uint64_t>(device()) << 32) | device();
        } catch (...) {
            // No random device: the clock alone.
        }
        std::mt19937_64 generator(seed);
        for (std::uint64_t& key : k)
            key = generator() | 1;
    }
};

const HashKeys& Keys() {
    static const HashKeys keys;
    return keys;
}

}  // namespace

OpenNames::Key OpenNames::KeyOf(const Tag& tag) {
    Key key{};
    for (std::size_t i = 0; i < std::size(key.words); ++i)
        key.words[i] = tag.nameWords[i];
    key.overflow = tag.nameOverflow;
    key.length = tag.nameLength;
    key.tooLong = tag.nameTooLong;
    return key;
}

bool OpenNames::SameKey(const Key& a, const Key& b) {
    return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
           a.words[3] == b.words[3] && a.overflow == b.overflow && a.length == b.length &&
           a.tooLong == b.tooLong;
}

// Words times keys, summed: the top bits depend on every bit of the name
// in a way that only the keys decide.
std::uint64_t OpenNames::Hash(const Key& key) {
    const std::uint64_t* k = Keys().k;
    const std::uint64_t rest =
        (std::uint64_t{key.overflow} << 9) | (std::uint64_t{key.length} << 1) | key.tooLong;
    return key.words[0] * k[0] + key.words[1] * k[1] + key.words[2] * k[2] + key.words[3] * k[3] +
           rest * k[4] + k[5];
}

std::size_t OpenNames::Probe(const Key& key, std::uint64_t hash) const {
    std::size_t i = Home(hash);
    while (index_[i] != kEmpty) {
        const Slot& slot = slots_[index_[i]];
        if (slot.hash == hash && SameKey(slot.key, key)) return i;
        i = (i + 1) % kIndexSize;
    }
    return i;
}

int OpenNames::Find(const Tag& tag) const {
    if (slots_.empty()) return kNone;
    const Key key = KeyOf(tag);
    const std::uint16_t slot = index_[Probe(key, Hash(key))];
    return slot == kEmpty ? kNone : slot;
}

int OpenNames::Add(const Tag& tag) {
    if (slots_.empty()) {
        slots_.resize(kSlots);
        index_.assign(kIndexSize, kEmpty);
    }
    const Key key = KeyOf(tag);
    const std::uint64_t hash = Hash(key);
    if (const std::uint16_t found = index_[Probe(key, hash)]; found != kEmpty) return found;
    const int taken = TakeSlot();
    Slot& slot = slots_[static_cast<std::size_t>(taken)];
    slot.key = key;
    slot.hash = hash;
    slot.innermost[0] = slot.innermost[1] = -1;
    index_[Probe(key, hash)] = static_cast<std::uint16_t>(taken);
    return taken;
}

// A slot never given a name, or else the next one (going round) whose name
// has no open element; it leaves the index. With at most half the slots
// holding open elements, the search passes over one of those per slot it
// takes, on average.
int OpenNames::TakeSlot() {
    if (taken_ < kSlots) return static_cast<int>(taken_++);
    for (;;) {
        const std::size_t i = hand_;
        hand_ = (hand_ + 1) % kSlots;
        if (slots_[i].innermost[0] < 0 && slots_[i].innermost[1] < 0) {
            RemoveFromIndex(static_cast<std::uint16_t>(i));
            return static_cast<int>(i);
        }
    }
}

// Takes the slot out of the index and moves back the entries after it that
// would no longer be found past the gap.
void OpenNames::RemoveFromIndex(std::uint16_t slot) {
    std::size_t gap = Home(slots_[slot].hash);
    while (index_[gap] != slot)
        gap = (gap + 1) % kIndexSize;
    for (std::size_t next = (gap + 1) % kIndexSize; index_[next] != kEmpty;
         next = (next + 1) % kIndexSize) {
        const std::size_t home = Home(slots_[index_[next]].hash);
        // Stays when its home lies cyclically in (gap, next].
        const bool stays = gap < next ? (home > gap && home <= next) : (home > gap || home <= next);
        if (!stays) {
            index_[gap] = index_[next];
            gap = next;
        }
    }
    index_[gap] = kEmpty;
}

}  // namespace qoril::convert
