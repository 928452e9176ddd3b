#pragma once
// Supervision: one record per slot and one loop that owns them all.
//
// Threads and what they own:
// - The loop's thread (Run) alone reads and changes the slots: it starts processes, ends them, notices
//   their ends, restarts them (prompt restart and the CheckProcess pass), runs the health checks'
//   schedule and publishes what -s shows. It waits on the slots' processes, its wake-up (a request
//   came, a health answer came, the clock was moved) and one timer: the nearest of every deadline.
// - Every other thread (the service's main thread, the control handler, a test) only posts a request
//   and, where its caller must know the action is done, waits for the answer.
// - Health probes run on threads of their own and post their answers like any request.
// The one lock is the queue's: it guards the waiting requests and their answers, nothing else.
//
// Requests are carried out one after another, in the order they came. Prompt restart and the health
// checks act between the steps of a request, on slots the request is not dealing with.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "slot_context.h"
#include "winapi/base/win_types.h"
#include "winapi/kernel/thread.h"

class OutputCapture;
struct HostPaths;
struct Operation;
class HealthProbes;

// What a test or a command learns of a slot.
struct SlotView {
    SlotPhase phase = SlotPhase::Empty;
    bool hasProcess = false;  // a process was started into it (ended or not)
    bool ended = false;       // that process has ended
    DWORD pid = 0;
    DWORD exitCode = 0;       // once ended
    std::int64_t starts = 0;
    bool held = false;
    SlotStatus shown;
};

class Supervision final : public SlotContext {
public:
    // paths: the host program's files; output: the capture its processes' output goes to.
    Supervision(const HostPaths& paths, OutputCapture& output);
    ~Supervision();
    Supervision(const Supervision&) = delete;
    Supervision& operator=(const Supervision&) = delete;

    // The number that stands for every slot in a bounce.
    static constexpr std::int32_t kAll = 127;

    // count empty slots (their command lines as the INI file gives them, for -s), and the loop's thread
    // on clock (the service's clock when null). The error code of the thread's creation, or 0.
    DWORD Start(std::int32_t count, SupervisionClock* clock = nullptr);
    std::int32_t Count() const override { return m_count; }

    // Each waits until the loop has carried it out.
    // Slot n's start and its PauseStart: false when not started (logged).
    bool StartSlot(std::int32_t n);
    // Every slot from the bottom in runs (see slot_starts.h); onlyIntoEmpty leaves a slot that holds a
    // process (a bounce got there first) as it is. Without wait, answered once it is queued.
    void StartAll(bool onlyIntoEmpty, bool wait = true);
    // Slot n's end: the quit request, PauseEnd's grace at most, then the termination of its job.
    void EndSlot(std::int32_t n);
    // One CheckProcess pass: every slot with Restart=Yes whose process has ended is started again.
    void CheckNow();
    // The stop: queued requests are dropped, the one under way ends after its current end, and every
    // slot is ended from the top. progress(bound) is called (on the loop's thread) before each slot's
    // end with how long that end may take at most. The loop's thread ends with it.
    void Stop(const std::function<void(std::int64_t boundMs)>& progress = {});
    SlotView View(std::int32_t n);

    // Answered at once: the bounce is carried out in its turn. Slot n, or every slot for kAll. A held
    // slot it starts is no longer held.
    void Bounce(std::int32_t n);
    // Answered at once: slot n is ended in its turn and held, by who, until a bounce starts it.
    void Hold(std::int32_t n, const std::string& who);

    // The slots' side, for the steps the loop carries out.
    const HostPaths& paths() const override { return m_paths; }
    OutputCapture& output() override { return m_output; }
    SupervisionClock& clock() override { return *m_clock; }
    Slot& slot(std::int32_t n) override { return m_slots[static_cast<size_t>(n)]; }
    SlotStatusBoard& board() override { return m_board; }
    const IniSnapshot& ini() const override { return m_ini; }
    IniSnapshot ReadIniNow() override;
    bool Stopping() const override { return m_stopping; }
    void WatchHealth(std::int32_t n, const IniSnapshot& ini) override;
    void QueueBounce(std::int32_t n) override;
    void PostHealthAnswer(std::int32_t n, std::uint64_t generation, bool healthy, const std::string& answer) override;

private:
    struct Request;
    void Post(const std::shared_ptr<Request>& request, bool wait);
    void Answer(Request& request);
    void Wake();
    static void Run(void* self);
    void Loop();
    void TakeRequests();
    void Begin();
    void Finish();
    void Progress();
    void WaitAndNotice(DWORD timeoutMs);
    void DueWork();
    std::int64_t NearestDeadline() const;
    bool OperationOwnsEverySlot() const;
    void PublishIfOwed(bool now);

    const HostPaths& m_paths;
    OutputCapture& m_output;
    SupervisionClock* m_clock = nullptr;
    std::int32_t m_count = 0;
    std::vector<Slot> m_slots;
    SlotStatusBoard m_board;
    IniSnapshot m_ini;
    bool m_toldUnusable = false;  // the log said the INI file could not be used; until it can again
    HANDLE m_wake = nullptr;
    Thread m_thread;

    std::mutex m_lock;  // the queue's: m_waiting, m_open and every request's answer
    std::condition_variable m_answered;
    std::deque<std::shared_ptr<Request>> m_waiting;
    bool m_open = false;  // the loop runs; otherwise a request is answered at once, unanswered

    // The loop's own.
    std::deque<std::shared_ptr<Request>> m_requests;
    std::shared_ptr<Request> m_current;       // the request under way
    std::unique_ptr<Operation> m_operation;   // and how far it has come
    SteadyClock m_realClock;                  // paces publication, whatever clock supervision runs on
    std::int64_t m_lastPublicationMs = 0;
    bool m_publishFailing = false;  // the last publication failed, and was told
    bool m_waitFailing = false;
    bool m_stopping = false;
    bool m_finished = false;
    std::int64_t m_checkDueMs = -1;  // the next CheckProcess pass; -1: none
    std::int64_t m_checkIntervalMs = 0;
    std::unique_ptr<HealthProbes> m_probes;
};
