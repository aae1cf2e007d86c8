/*
 * Puts calendar time behind an interface, so code can read the system clock or one that moves only
 * when told to.
 */
#pragma once

#include <chrono>

namespace qm {

using WallTime = std::chrono::system_clock::time_point;

// Calendar time, for dates that are saved (a preset's last update).
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() const = 0;
};

class SystemWallClock final : public WallClock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
};

class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(WallTime start) : now_(start) {}
    WallTime now() const override { return now_; }
    // May also move time backwards, as the system clock can when it is adjusted.
    void set(WallTime time) { now_ = time; }
    void advance(std::chrono::seconds delta) { now_ += delta; }

private:
    WallTime now_;
};

}  // namespace qm
