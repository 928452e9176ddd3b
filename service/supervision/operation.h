#pragma once
// A request under way in the supervision loop: the steps it has taken so far and what it waits for.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SlotContext;

enum class OperationKind { StartOne, StartAll, End, Hold, Bounce, BounceAll, Check, Stop };

struct Operation {
    OperationKind kind = OperationKind::StartOne;
    std::int32_t slot = 0;
    bool onlyIntoEmpty = false;
    std::function<void(std::int64_t)> progress;  // a stop's, before each slot's end
    std::string who;                             // a hold's: who asked for it

    int stage = 0;
    std::int32_t cursor = 0;  // the next slot; the ends of a stop and a bounce of all go from the top
    std::int32_t ending = -1;        // the slot whose end it waits for
    std::int64_t pauseUntilMs = -1;  // a PauseStart under way
    std::string afterPause;          // the entry written once that pause is over
    bool result = false;
};

// An operation for a request: kind, and the slot it names.
Operation MakeOperation(SlotContext& sup, OperationKind kind, std::int32_t slot);

// Takes the operation's next step, on the loop's thread. True when it is done; otherwise it has begun
// an end (ending) or a pause (pauseUntilMs), or has more steps to take at once.
bool StepOperation(SlotContext& sup, Operation& op);

// The CheckProcess pass's interval in milliseconds from its key; 0: no pass.
std::int64_t CheckIntervalMs(const std::string& checkProcess);
