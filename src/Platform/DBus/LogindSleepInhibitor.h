#pragma once

#include "Platform/SleepInhibitor.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <cstdint>

namespace fernlow::platform {

// logind's "delay" inhibitor lock on sleep: logind waits for the holder (at most its InhibitDelayMaxSec) after
// telling of the coming sleep, until the lock's descriptor is closed. The Inhibit call runs asynchronously; without
// a system bus or logind nothing is held and the sleep is not delayed.
class LogindSleepInhibitor : public QObject, public SleepInhibitor {
    Q_OBJECT

public:
    explicit LogindSleepInhibitor(QObject* parent = nullptr);
    ~LogindSleepInhibitor() override;

    void take() override;
    void release() override;
    bool held() const override { return lock_.isValid(); }

private:
    QDBusUnixFileDescriptor lock_;
    bool asking_ = false;
    // Answers to an ask made before the last release are dropped.
    std::uint64_t generation_ = 0;
};

} // namespace fernlow::platform
