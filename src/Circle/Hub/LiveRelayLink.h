#pragma once

#include "Circle/Relay/RelayLink.h"

#include <memory>

namespace fernlow::circle {

class LiveLink;

// The relay store's view of its group's live link. It holds the link weakly: a closed link makes every write fail,
// as a link that is not ready does.
class LiveRelayLink : public RelayLink {
public:
    explicit LiveRelayLink(std::weak_ptr<LiveLink> link) : link_(std::move(link)) {}

    bool ready() const override;
    bool post(std::string_view record, const std::optional<std::string>& keep, std::int64_t seconds) override;
    bool drop(const std::string& key) override;

private:
    std::weak_ptr<LiveLink> link_;
};

} // namespace fernlow::circle
