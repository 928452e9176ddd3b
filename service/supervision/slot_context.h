#pragma once
// What the steps of supervision (starts, ends, prompt restart, health checks, requests under way) work
// on: the slots and what goes with them. The supervision loop is the one implementation; the steps run
// on its thread only.
#include <cstdint>
#include <string>

#include "settings/ini_snapshot.h"
#include "slot.h"
#include "slot_status.h"
#include "supervision_clock.h"

class OutputCapture;
struct HostPaths;

class SlotContext {
public:
    virtual std::int32_t Count() const = 0;
    bool Has(std::int32_t n) const { return n >= 0 && n < Count(); }
    virtual Slot& slot(std::int32_t n) = 0;
    virtual SlotStatusBoard& board() = 0;
    virtual SupervisionClock& clock() = 0;
    virtual const HostPaths& paths() const = 0;
    virtual OutputCapture& output() = 0;
    // The INI file as the request under way reads it, taken at the request's start.
    virtual const IniSnapshot& ini() const = 0;
    // A snapshot taken now, for a step of its own (a prompt restart, an end it may follow); the request
    // under way keeps reading its own. A file that cannot be used is logged once.
    virtual IniSnapshot ReadIniNow() = 0;
    // Once a stop has begun nothing is started.
    virtual bool Stopping() const = 0;
    // Slot n's process has just started from ini: its health checks are scheduled.
    virtual void WatchHealth(std::int32_t n, const IniSnapshot& ini) = 0;
    // A bounce of slot n, carried out in its turn after the requests waiting.
    virtual void QueueBounce(std::int32_t n) = 0;
    // From a health probe's thread: its answer, taken by the loop in its turn.
    virtual void PostHealthAnswer(std::int32_t n, std::uint64_t generation, bool healthy, const std::string& answer) = 0;

protected:
    ~SlotContext() = default;
};
