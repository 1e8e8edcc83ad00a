// How long the plug-in holds HOST_LOCK: the table each instance keeps, the reports made of it, and
// the holds of the whole process for a run of many instances.

#include "LockHolds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace refhost {

namespace detail {

namespace {

// The tables alive and the holds of the instances gone, for ProcessLockHolds. Never taken by a
// hold's beginning or end.
std::mutex TablesMutex;
// A function-local static is built on first use, so a table constructed early in the program's
// start still finds the list ready. Callers hold TablesMutex while they use the reference.
std::vector<LockHoldTable*>& LiveTables()
{
    static std::vector<LockHoldTable*> tables;
    return tables;
}
// Starts as an empty report and grows by one Merge for each table destroyed. It is reached under
// TablesMutex, like the list above.
LockHoldReport& GoneHolds()
{
    static LockHoldReport gone;
    return gone;
}

void CopyName(char* to, size_t room, const char* from)
{
    // A name longer than the room is cut to room - 1 characters and still ends in a zero. Passing
    // it through "%s" keeps a percent sign in the name from being read as a format.
    std::snprintf(to, room, "%s", from);
}

// The operation as a report names it: the parameter with its id, the UI thread's pumping as the
// dialog's handler it runs. Outside every operation of the host the plug-in acts of its own: on
// the UI thread that is a dialog handler too (a caller that pumps the messages itself).
void OperationName(char* to, size_t room, const char* during, int32_t id, ThreadRole role)
{
    // Null and empty have to be settled before the strcmp calls below, which cannot take null.
    // With an id of 7, "SetParameter" becomes "SetParameter 7", so each parameter gets an
    // operation row of its own.
    if ((!during || !*during) && role == ThreadRole::Ui)
        CopyName(to, room, "dialog handler");
    else if (!during || !*during)
        CopyName(to, room, "no operation");
    else if (std::strcmp(during, "SetParameter") == 0 || std::strcmp(during, "GetParameter") == 0)
        std::snprintf(to, room, "%s %d", during, int(id));
    else if (std::strcmp(during, "PumpMessages") == 0)
        CopyName(to, room, "dialog handler");
    else
        CopyName(to, room, during);
}

// Counts and totals add up while the longest is a maximum: 2 holds with longest 5 and 3 holds with
// longest 9 give 5 holds with longest 9.
void AddFigures(LockHoldFigures& to, const LockHoldFigures& from)
{
    to.Holds += from.Holds;
    to.TotalNs += from.TotalNs;
    to.LongestNs = std::max(to.LongestNs, from.LongestNs);
}

} // namespace

int64_t LockClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LockHoldTable::Figures::Add(int64_t ns)
{
    ++Holds;
    TotalNs += ns;
    LongestNs = std::max(LongestNs, ns);
}

// The table keeps a reference to the caller's mutex, which must outlive it because the destructor
// locks it again.
LockHoldTable::LockHoldTable(std::mutex& guard) : Mutex(guard)
{
    std::lock_guard<std::mutex> tables(TablesMutex);
    LiveTables().push_back(this);
}

// TablesMutex is held across the whole move from live to gone, so a process report counts these
// holds exactly once. The order, TablesMutex first and the table's own mutex second, is the one
// ProcessLockHolds and ClearProcessLockHolds use; reversing it in one place could deadlock.
LockHoldTable::~LockHoldTable()
{
    std::lock_guard<std::mutex> tables(TablesMutex);
    LockHoldReport mine;
    {
        std::lock_guard<std::mutex> guard(Mutex);
        mine = Report();
    }
    auto& live = LiveTables();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    GoneHolds().Merge(mine);
}

// Finds the calling thread's row or makes one. The role names the row only when it is made; a
// later hold by the same thread under another role keeps the first name.
int LockHoldTable::ThreadRowOf(ThreadRole role)
{
    const std::thread::id self = std::this_thread::get_id();
    for (int i = 0; i < ThreadRows; ++i)
        if (Threads[i].Thread == self)
            return i;
    if (ThreadRows == kThreads)
        return kThreads - 1;
    ThreadRow& row = Threads[ThreadRows];
    row.Thread = self;
    // The 32nd distinct thread takes row 31 under the shared name, and later threads find no match
    // and land there through the full-table return above.
    if (ThreadRows == kThreads - 1)
        CopyName(row.Name, sizeof row.Name, "other threads");
    else if (role == ThreadRole::Ui)
        CopyName(row.Name, sizeof row.Name, "UI thread");
    else if (role == ThreadRole::Processing)
        CopyName(row.Name, sizeof row.Name, "processing thread");
    else
        std::snprintf(row.Name, sizeof row.Name, "host thread %d", ++HostThreadsNamed);
    return ThreadRows++;
}

// Names are compared as stored, cut to kNameBytes. HeldDuring has the same size, so an overlong
// name is cut alike on both sides and finds its row again instead of taking a new one each time.
int LockHoldTable::OperationRowOf(const char* name)
{
    for (int i = 0; i < OperationRows; ++i)
        if (std::strcmp(Operations[i].Name, name) == 0)
            return i;
    if (OperationRows == kOperations)
        return kOperations - 1;
    OperationRow& row = Operations[OperationRows];
    CopyName(row.Name, sizeof row.Name, OperationRows == kOperations - 1 ? "other operations" : name);
    return OperationRows++;
}

void LockHoldTable::Began(ThreadRole role, const char* during, int32_t id, int64_t sinceNs)
{
    Holding = true;
    SinceNs = sinceNs;
    // The row is remembered for Ended, which then needs no second search. Rows are never removed
    // or moved, so the index stays valid, even across Clear.
    HolderRow = ThreadRowOf(role);
    OperationName(HeldDuring, sizeof HeldDuring, during, id, role);
}

int64_t LockHoldTable::Ended(int64_t nowNs)
{
    if (!Holding)
        return -1;
    Holding = false;
    // Restart can move the start past the caller's `nowNs`; such a hold counts as 0 ns, not as a
    // negative length.
    const int64_t held = std::max<int64_t>(0, nowNs - SinceNs);
    ThreadRow& thread = Threads[HolderRow];
    // Compared before Add raises the longest. With >= even a first hold of 0 ns leaves its
    // operation's name, and among equal holds the latest is named.
    if (held >= thread.Held.LongestNs)
        CopyName(thread.LongestDuring, sizeof thread.LongestDuring, HeldDuring);
    thread.Held.Add(held);
    Operations[OperationRowOf(HeldDuring)].Held.Add(held);
    return held;
}

LockHoldReport LockHoldTable::Report() const
{
    LockHoldReport report;
    for (int i = 0; i < ThreadRows; ++i) {
        const ThreadRow& row = Threads[i];
        if (row.Held.Holds == 0)
            continue;
        report.Threads.push_back({row.Name, {row.Held.Holds, row.Held.LongestNs, row.Held.TotalNs}, row.LongestDuring});
    }
    for (int i = 0; i < OperationRows; ++i) {
        const OperationRow& row = Operations[i];
        if (row.Held.Holds)
            report.Operations.push_back({row.Name, {row.Held.Holds, row.Held.LongestNs, row.Held.TotalNs}});
    }
    // Merging into an empty report fills in what the rows alone lack: the overall figures, the
    // longest hold's thread and operation, and the order of the operations.
    LockHoldReport all;
    all.Merge(report);
    return all;
}

// Only figures are reset. Thread ids, names and row counts stay, so a hold in progress still ends
// in its right row, and is then counted from its beginning.
void LockHoldTable::Clear()
{
    for (ThreadRow& row : Threads) {
        row.Held = Figures{};
        row.LongestDuring[0] = 0;
    }
    for (OperationRow& row : Operations)
        row.Held = Figures{};
}

} // namespace detail

// ---- Reports ----

std::string LockTimeText(int64_t nanoseconds)
{
    // Below a millisecond the time is rounded to the nearest microsecond: 1499 ns gives "1 us",
    // 1500 ns gives "2 us". From there on it has one decimal: 2340000 ns gives "2.3 ms".
    char text[32];
    if (nanoseconds < 1000000)
        std::snprintf(text, sizeof text, "%lld us", static_cast<long long>((nanoseconds + 500) / 1000));
    else
        std::snprintf(text, sizeof text, "%.1f ms", double(nanoseconds) / 1e6);
    return text;
}

std::string LockHoldReport::Line() const
{
    if (All.Holds == 0)
        return "HOST_LOCK never held";
    return "longest HOST_LOCK hold " + LockTimeText(All.LongestNs) + " (" + LongestDuring + ", " + LongestThread +
           "); " + std::to_string(All.Holds) + (All.Holds == 1 ? " hold, " : " holds, ") + LockTimeText(All.TotalNs) +
           " in all";
}

// Rows are matched by name, not by thread: the "UI thread" rows of several instances become one,
// and so do their "host thread 1" rows, even where those were different threads.
void LockHoldReport::Merge(const LockHoldReport& other)
{
    for (const ThreadLockHolds& thread : other.Threads) {
        auto same = std::find_if(Threads.begin(), Threads.end(),
                                 [&](const ThreadLockHolds& t) { return t.Thread == thread.Thread; });
        if (same == Threads.end()) {
            Threads.push_back(thread);
            continue;
        }
        // Must precede AddFigures, which raises the longest this compares with. On a tie the
        // operation already named stays.
        if (thread.Held.LongestNs > same->Held.LongestNs)
            same->LongestDuring = thread.LongestDuring;
        detail::AddFigures(same->Held, thread.Held);
    }
    for (const OperationLockHolds& operation : other.Operations) {
        auto same = std::find_if(Operations.begin(), Operations.end(),
                                 [&](const OperationLockHolds& o) { return o.Operation == operation.Operation; });
        if (same == Operations.end())
            Operations.push_back(operation);
        else
            detail::AddFigures(same->Held, operation.Held);
    }
    std::stable_sort(Operations.begin(), Operations.end(), [](const OperationLockHolds& a, const OperationLockHolds& b) {
        return a.Held.LongestNs > b.Held.LongestNs;
    });
    // The overall figures are rebuilt from the thread rows alone. Every hold is also in an
    // operation row, so adding those would count it twice.
    All = LockHoldFigures{};
    LongestDuring.clear();
    LongestThread.clear();
    for (const ThreadLockHolds& thread : Threads) {
        // The empty test lets the first row supply the names even when its longest hold is 0 ns.
        if (thread.Held.LongestNs > All.LongestNs || LongestThread.empty()) {
            LongestThread = thread.Thread;
            LongestDuring = thread.LongestDuring;
        }
        detail::AddFigures(All, thread.Held);
    }
}

LockHoldReport ProcessLockHolds()
{
    std::lock_guard<std::mutex> tables(detail::TablesMutex);
    // A copy, so merging the live tables leaves the stored holds of the gone ones unchanged.
    LockHoldReport report = detail::GoneHolds();
    for (const detail::LockHoldTable* table : detail::LiveTables()) {
        std::lock_guard<std::mutex> guard(table->Guard());
        report.Merge(table->Report());
    }
    return report;
}

void ClearProcessLockHolds()
{
    std::lock_guard<std::mutex> tables(detail::TablesMutex);
    detail::GoneHolds() = LockHoldReport{};
    for (detail::LockHoldTable* table : detail::LiveTables()) {
        std::lock_guard<std::mutex> guard(table->Guard());
        table->Clear();
    }
}

// ---- An instance's holds ----

LockHoldReport Instance::LockHolds() const
{
    // TablesMutex is not needed, since the list of tables is not touched. The report is a copy and
    // stays usable after the mutex is released.
    std::lock_guard<std::mutex> guard(DepthMutex);
    return Holds->Report();
}

// Clears this instance's figures only; what destroyed instances left for the process report stays.
void Instance::ClearLockHolds()
{
    std::lock_guard<std::mutex> guard(DepthMutex);
    Holds->Clear();
}

} // namespace refhost
