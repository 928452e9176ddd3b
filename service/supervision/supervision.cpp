#include "supervision.h"

#include <algorithm>
#include <limits>

#include "health_probes.h"
#include "settings/host_paths.h"
#include "settings/ini_values.h"
#include "log/log.h"
#include "operation.h"
#include "prompt_restart.h"
#include "settings/settings.h"
#include "slot_end.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/kernel/synchronization.h"
#include "winapi/kernel/wait_objects.h"
#include "winapi/process/process.h"
#include "winapi/services/service_dispatcher.h"

namespace {
// While a request is under way, what -s shows is published at most this often; once it is done, or
// before a pause, at once.
constexpr std::int64_t kPublicationIntervalMs = 250;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
}  // namespace

struct Supervision::Request {
    enum class Kind { Operation, View, HealthAnswer } kind = Kind::Operation;
    OperationKind operation = OperationKind::StartOne;
    std::int32_t slot = 0;
    bool onlyIntoEmpty = false;
    std::string who;
    std::function<void(std::int64_t)> progress;
    std::uint64_t generation = 0;  // a health answer's
    bool healthy = false;
    std::string answerText;

    // Under the queue's lock once posted.
    bool done = false;
    bool result = false;
    SlotView view;
};

Supervision::Supervision(const HostPaths& paths, OutputCapture& output) : m_paths(paths), m_output(output) {}

Supervision::~Supervision()
{
    Stop();
    for (Slot& slot : m_slots) {
        if (slot.process != nullptr) {
            TerminateProcess(slot.process, 0);
            CloseHandle(slot.process);
        }
        if (slot.job != nullptr)
            CloseHandle(slot.job);  // ends whatever is left in it
    }
    if (m_wake != nullptr)
        CloseHandle(m_wake);
}

DWORD Supervision::Start(std::int32_t count, SupervisionClock* clock)
{
    m_clock = clock ? clock : &ServiceClock();
    m_count = std::max(0, count);
    m_slots.assign(static_cast<size_t>(m_count), Slot{});
    m_ini = ReadIniNow();
    std::vector<std::string> commandLines;
    for (std::int32_t n = 0; n < m_count; ++n)
        commandLines.push_back(ProcessKey(m_ini, n, "CommandLine", ""));
    m_board.Reset(commandLines);
    m_probes = std::make_unique<HealthProbes>(*this);
    m_wake = CreateEventA(nullptr, 0, 0, nullptr);
    if (m_wake == nullptr)
        return GetLastError();
    m_clock->OnMoved([this] { Wake(); });
    m_checkIntervalMs = CheckIntervalMs(m_ini.Key("Settings", "CheckProcess", "60"));
    if (m_checkIntervalMs > 0 && m_count > 0)
        m_checkDueMs = m_clock->NowMs() + m_checkIntervalMs;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
    }
    const DWORD rc = m_thread.Start(&Supervision::Run, this);
    if (rc != ERROR_SUCCESS) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = false;
    }
    return rc;
}

void Supervision::WatchHealth(std::int32_t n, const IniSnapshot& ini) { m_probes->Watch(n, ini); }

IniSnapshot Supervision::ReadIniNow()
{
    IniSnapshot ini = IniSnapshot::Take(m_paths.iniPath);
    const std::string unusable = UnusableReading(ini);
    if (unusable.empty()) {
        m_toldUnusable = false;
    } else if (!m_toldUnusable) {
        m_toldUnusable = true;
        Log(Format("No process is started while %s; the next start, bounce or restart reads it again\n", unusable.c_str()));
    }
    return ini;
}

void Supervision::Wake()
{
    if (m_wake != nullptr)
        SetEvent(m_wake);
}

void Supervision::Post(const std::shared_ptr<Request>& request, bool wait)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_open) {
        request->done = true;
        return;
    }
    m_waiting.push_back(request);
    Wake();
    if (wait)
        m_answered.wait(hold, [&] { return request->done; });
}

void Supervision::Answer(Request& request)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        request.done = true;
    }
    m_answered.notify_all();
}

bool Supervision::StartSlot(std::int32_t n)
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::StartOne;
    r->slot = n;
    Post(r, true);
    return r->result;
}

void Supervision::StartAll(bool onlyIntoEmpty, bool wait)
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::StartAll;
    r->onlyIntoEmpty = onlyIntoEmpty;
    Post(r, wait);
}

void Supervision::EndSlot(std::int32_t n)
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::End;
    r->slot = n;
    Post(r, true);
}

void Supervision::CheckNow()
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::Check;
    Post(r, true);
}

void Supervision::Stop(const std::function<void(std::int64_t)>& progress)
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::Stop;
    r->progress = progress;
    Post(r, true);
    m_thread.Join();
}

void Supervision::Bounce(std::int32_t n)
{
    auto r = std::make_shared<Request>();
    r->operation = Has(n) ? OperationKind::Bounce : OperationKind::BounceAll;
    r->slot = n;
    if (!Has(n) && n != kAll)
        return;
    Post(r, false);
}

void Supervision::Hold(std::int32_t n, const std::string& who)
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::Hold;
    r->slot = n;
    r->who = who;
    Post(r, false);
}

SlotView Supervision::View(std::int32_t n)
{
    auto r = std::make_shared<Request>();
    r->kind = Request::Kind::View;
    r->slot = n;
    Post(r, true);
    return r->view;
}

void Supervision::PostHealthAnswer(std::int32_t n, std::uint64_t generation, bool healthy, const std::string& answer)
{
    auto r = std::make_shared<Request>();
    r->kind = Request::Kind::HealthAnswer;
    r->slot = n;
    r->generation = generation;
    r->healthy = healthy;
    r->answerText = answer;
    Post(r, false);
}

void Supervision::Run(void* self) { static_cast<Supervision*>(self)->Loop(); }

bool Supervision::OperationOwnsEverySlot() const
{
    return m_operation && (m_operation->kind == OperationKind::Stop || m_operation->kind == OperationKind::BounceAll);
}

void Supervision::TakeRequests()
{
    std::deque<std::shared_ptr<Request>> came;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        came.swap(m_waiting);
    }
    for (const std::shared_ptr<Request>& r : came) {
        if (r->kind == Request::Kind::View) {
            if (Has(r->slot)) {
                const Slot& slot = m_slots[static_cast<size_t>(r->slot)];
                SlotView& v = r->view;
                v.phase = slot.phase;
                v.hasProcess = slot.process != nullptr;
                v.ended = v.hasProcess && WaitForSingleObject(slot.process, 0) == WAIT_OBJECT_0;
                if (v.ended)
                    GetExitCodeProcess(slot.process, &v.exitCode);
                v.pid = slot.pid;
                v.starts = slot.starts;
                v.held = slot.held;
                v.shown = m_board.Of(r->slot);
            }
            Answer(*r);
        } else if (r->kind == Request::Kind::HealthAnswer) {
            m_probes->Answered(r->slot, r->generation, r->healthy, r->answerText);
            Answer(*r);
        } else if (r->operation == OperationKind::Stop) {
            // Nothing waiting is carried out any more; the request under way ends at its next step.
            m_stopping = true;
            for (const std::shared_ptr<Request>& dropped : m_requests)
                Answer(*dropped);
            m_requests.clear();
            m_requests.push_back(r);
        } else if (m_stopping) {
            Answer(*r);
        } else {
            m_requests.push_back(r);
        }
    }
}

void Supervision::QueueBounce(std::int32_t n)
{
    auto r = std::make_shared<Request>();
    r->operation = OperationKind::Bounce;
    r->slot = n;
    if (!m_stopping)
        m_requests.push_back(r);
}

void Supervision::Begin()
{
    m_current = m_requests.front();
    m_requests.pop_front();
    const Request& r = *m_current;
    m_ini = ReadIniNow();
    m_operation = std::make_unique<Operation>(MakeOperation(*this, r.operation, r.slot));
    m_operation->onlyIntoEmpty = r.onlyIntoEmpty;
    m_operation->who = r.who;
    m_operation->progress = r.progress;
}

void Supervision::Finish()
{
    m_current->result = m_operation->result;
    if (m_operation->kind == OperationKind::Stop)
        m_finished = true;
    m_operation.reset();
    PublishIfOwed(true);
    Answer(*m_current);
    m_current.reset();
}

// The request under way taken as far as it goes now, and those after it.
void Supervision::Progress()
{
    for (;;) {
        if (!m_operation) {
            if (m_requests.empty() || m_finished)
                return;
            Begin();
        }
        Operation& op = *m_operation;
        if (op.ending >= 0) {
            const Slot& slot = m_slots[static_cast<size_t>(op.ending)];
            if (!AdvanceEnd(*this, op.ending, WaitForSingleObject(slot.process, 0) == WAIT_OBJECT_0))
                return;
            op.ending = -1;
        }
        if (op.pauseUntilMs >= 0) {
            // A stop cuts a pause short: nothing is started after it anyway.
            if (!m_stopping && m_clock->NowMs() < op.pauseUntilMs) {
                PublishIfOwed(true);
                return;
            }
            op.pauseUntilMs = -1;
            if (!op.afterPause.empty())
                Log(op.afterPause);
            op.afterPause.clear();
        }
        if ((m_stopping && op.kind != OperationKind::Stop) || StepOperation(*this, op))
            Finish();
    }
}

std::int64_t Supervision::NearestDeadline() const
{
    std::int64_t nearest = kNever;
    if (m_operation) {
        if (m_operation->pauseUntilMs >= 0)
            nearest = std::min(nearest, m_operation->pauseUntilMs);
        if (m_operation->ending >= 0)
            nearest = std::min(nearest, m_slots[static_cast<size_t>(m_operation->ending)].endDeadlineMs);
    }
    if (m_checkDueMs >= 0)
        nearest = std::min(nearest, m_checkDueMs);
    if (!OperationOwnsEverySlot())
        for (const Slot& slot : m_slots) {
            if (slot.phase == SlotPhase::RestartDue)
                nearest = std::min(nearest, slot.restartDueMs);
            if (slot.health.dueMs >= 0 && !slot.health.probing)
                nearest = std::min(nearest, slot.health.dueMs);
        }
    return nearest;
}

void Supervision::PublishIfOwed(bool now)
{
    if (!m_board.Changed())
        return;
    const std::int64_t real = m_realClock.NowMs();
    if (!now && m_operation && real - m_lastPublicationMs < kPublicationIntervalMs)
        return;
    m_lastPublicationMs = real;
    m_board.TakeChanged();
    // Written afresh and renamed into place: a reader never sees half of it. Outside a service (a
    // console run) there is nowhere to publish, which is no failure. A failure is told once, until a
    // publication succeeds again: -s then shows an older status, or none.
    DWORD rc = PublishServiceFile(kSlotStatusFile, m_board.Text());
    if (rc == ERROR_SUCCESS)
        rc = PublishServiceFile(kSlotEndsFile, m_board.EndsText());
    if (rc == ERROR_SUCCESS || rc == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        m_publishFailing = false;
    } else if (!m_publishFailing) {
        m_publishFailing = true;
        Log(Format("The status of the processes cannot be published for -s, error code = %d, %s", static_cast<int>(rc),
                   SystemMessageText(rc).c_str()));
    }
}

void Supervision::WaitAndNotice(DWORD timeoutMs)
{
    std::vector<HANDLE> handles{m_wake};
    std::vector<std::int32_t> slots;
    const auto add = [&](std::int32_t n) {
        const Slot& slot = m_slots[static_cast<size_t>(n)];
        if (slot.process != nullptr && ProcessMayRun(slot.phase)) {
            handles.push_back(slot.process);
            slots.push_back(n);
        }
    };
    // A stop and a bounce of all deal with every slot in turn: until then only the slot being ended
    // matters, and a wait over a thousand processes for each of a thousand ends would cost their square.
    if (OperationOwnsEverySlot()) {
        if (m_operation->ending >= 0)
            add(m_operation->ending);
    } else {
        for (std::int32_t n = 0; n < m_count; ++n)
            add(n);
    }
    const DWORD rc = WaitForAnyObject(static_cast<DWORD>(handles.size()), handles.data(), timeoutMs);
    if (rc == WAIT_FAILED) {
        if (!m_waitFailing)
            LogCallFailure("WaitForMultipleObjects", GetLastError());
        m_waitFailing = true;
        return;
    }
    m_waitFailing = false;
    if (rc >= WAIT_OBJECT_0 + 1 && rc < WAIT_OBJECT_0 + handles.size()) {
        const std::int32_t n = slots[rc - WAIT_OBJECT_0 - 1];
        if (m_slots[static_cast<size_t>(n)].phase == SlotPhase::Running)
            OnProcessEnded(*this, n);
        // An end on purpose is taken further by Progress.
    }
}

void Supervision::DueWork()
{
    const std::int64_t now = m_clock->NowMs();
    if (m_stopping)
        return;
    if (m_checkDueMs >= 0 && now >= m_checkDueMs) {
        m_checkDueMs = now + m_checkIntervalMs;
        const bool queued = std::any_of(m_requests.begin(), m_requests.end(), [](const std::shared_ptr<Request>& r) {
            return r->operation == OperationKind::Check;
        });
        if (!queued && !(m_operation && m_operation->kind == OperationKind::Check)) {
            auto r = std::make_shared<Request>();
            r->operation = OperationKind::Check;
            m_requests.push_back(r);
        }
    }
    if (OperationOwnsEverySlot())
        return;
    const std::int32_t busy = m_operation ? m_operation->ending : -1;
    for (std::int32_t n = 0; n < m_count; ++n) {
        if (n == busy)
            continue;
        Slot& slot = m_slots[static_cast<size_t>(n)];
        if (slot.phase == SlotPhase::RestartDue && slot.restartDueMs <= now)
            RestartIfDue(*this, n);
        if (slot.health.dueMs >= 0 && slot.health.dueMs <= now && !slot.health.probing)
            m_probes->Probe(n);
    }
}

void Supervision::Loop()
{
    while (!m_finished) {
        Progress();
        if (m_finished)
            break;
        PublishIfOwed(false);
        DWORD timeout = m_clock->WaitFor(NearestDeadline());
        // What was held back for the pace of publication is published once its time has come, even
        // while the request under way waits (a long grace, a pause).
        if (m_board.Changed()) {
            const std::int64_t left = m_lastPublicationMs + kPublicationIntervalMs - m_realClock.NowMs();
            timeout = std::min<DWORD>(timeout, static_cast<DWORD>(std::max<std::int64_t>(left, 0)));
        }
        WaitAndNotice(timeout);
        TakeRequests();
        DueWork();
    }
    m_probes->JoinAll();
    PublishIfOwed(true);
    std::deque<std::shared_ptr<Request>> left;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = false;
        left.swap(m_waiting);
    }
    for (const std::shared_ptr<Request>& r : m_requests)
        Answer(*r);
    for (const std::shared_ptr<Request>& r : left)
        Answer(*r);
}
