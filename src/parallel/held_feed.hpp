// A feed of one known kind, held in the feed variant that a text_input reads.
#pragma once

#include "input/feed.hpp"

#include <utility>

namespace qorvalen {

// Holds a feed made as feed_kind, so that its holder reaches it as that
// kind (to move its cut on, say) without asking the variant what it holds.
// It stays where it was made: a text_input reading it keeps its address.
template <typename feed_kind>
class held_feed {
public:
    template <typename... arguments>
    explicit held_feed(arguments&&... made_from)
        : kind_(any_.template emplace<feed_kind>(std::forward<arguments>(made_from)...))
    {
    }
    held_feed(const held_feed&) = delete;
    held_feed& operator=(const held_feed&) = delete;

    // The feed, for a text_input to read.
    feed& any() noexcept { return any_; }
    // The feed as the kind it was made.
    feed_kind& held() noexcept { return kind_; }

private:
    feed any_;
    feed_kind& kind_;
};

} // namespace qorvalen
