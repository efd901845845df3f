#pragma once

namespace fernlow::relay {

// A socket's message allowance: it holds up to burst messages and refills at rate per second. Time comes from the
// caller (seconds on any steady clock), so the bucket is tested without waiting.
class TokenBucket {
public:
    TokenBucket(double rate, double burst, double now) : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

    // Takes one message's worth; false when the allowance is spent.
    bool take(double now) {
        if (now > last_) {
            tokens_ = tokens_ + (now - last_) * rate_;
            if (tokens_ > burst_) tokens_ = burst_;
            last_ = now;
        }
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }

private:
    double rate_;
    double burst_;
    double tokens_;
    double last_;
};

} // namespace fernlow::relay
