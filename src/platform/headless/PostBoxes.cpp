// The headless window system's boxes of posted messages: posting without a lock, taking out
// under the table's, and the handles made from the boxes' numbers.

#include <limits>

#include "platform/headless/WindowTable.h"

namespace platform::headless::detail {

namespace {

// Generations a box goes through before its handles come round again: on a 32-bit system some
// thirty thousand, each box serving a window in turn, oldest freed first.
constexpr uintptr_t kGenerations = (std::numeric_limits<uintptr_t>::max() - kFirstHandle) / 4 / kBoxCount;

uintptr_t HandleOf(uint32_t number, uint32_t generation)
{
    return kFirstHandle + 4 * (uintptr_t(number) + uintptr_t(kBoxCount) * (generation % kGenerations));
}

// Controls are seldom posted to and have a small box; top-level windows a large one.
size_t KindOfBox(size_t capacity)
{
    return capacity >= kPostQueueCapacity ? 1 : 0;
}

} // namespace

void PostBox::Make(size_t capacity)
{
    Capacity = capacity;
    Cells.reset(new Cell[capacity]);
    for (size_t i = 0; i < capacity; ++i)
        Cells[i].Turn.store(uint32_t(i), std::memory_order_relaxed);
    Tail.store(0, std::memory_order_relaxed);
    Head.store(0, std::memory_order_relaxed);
}

// A cell is free for round n when its turn is n, and holds round n's message when its turn is
// n + 1; the rounds count in 32 bits and wrap, as the capacity divides 2^32.
bool PostBox::Post(const PostedMessage& message)
{
    uint32_t round = Tail.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
        cell = &Cells[round & (Capacity - 1)];
        const uint32_t turn = cell->Turn.load(std::memory_order_acquire);
        const int32_t ahead = int32_t(turn - round);
        if (ahead == 0) {
            if (Tail.compare_exchange_weak(round, round + 1, std::memory_order_relaxed))
                break;
        } else if (ahead < 0) {
            return false; // the cell still holds the message of a round ago: full
        } else {
            round = Tail.load(std::memory_order_relaxed);
        }
    }
    cell->Posted = message;
    cell->Turn.store(round + 1, std::memory_order_release);
    return true;
}

const PostedMessage* PostBox::Front(uintptr_t window)
{
    for (;;) {
        const uint32_t round = Head.load(std::memory_order_relaxed);
        Cell& cell = Cells[round & (Capacity - 1)];
        if (cell.Turn.load(std::memory_order_acquire) != round + 1)
            return nullptr;
        if (cell.Posted.Window == window)
            return &cell.Posted;
        Pop(); // on its way to the window this box served before
    }
}

void PostBox::Pop()
{
    const uint32_t round = Head.load(std::memory_order_relaxed);
    Cells[round & (Capacity - 1)].Turn.store(round + uint32_t(Capacity), std::memory_order_release);
    Head.store(round + 1, std::memory_order_release);
}

size_t PostBox::Count() const
{
    const uint32_t posted = Tail.load(std::memory_order_acquire) - Head.load(std::memory_order_acquire);
    return posted < Capacity ? posted : Capacity;
}

PostBox* BoxByNumber(WindowTable& table, uint32_t number)
{
    if (number >= kBoxCount)
        return nullptr;
    PostBox* chunk = table.BoxChunks[number / kBoxesPerChunk].load(std::memory_order_acquire);
    return chunk ? &chunk[number % kBoxesPerChunk] : nullptr;
}

PostBox* BoxOf(WindowTable& table, uintptr_t handle)
{
    if (handle < kFirstHandle || (handle - kFirstHandle) % 4 != 0)
        return nullptr;
    PostBox* box = BoxByNumber(table, uint32_t((handle - kFirstHandle) / 4 % kBoxCount));
    return box && box->Window.load(std::memory_order_acquire) == handle ? box : nullptr;
}

PostBox* WindowTable::TakeBox(size_t capacity, uint32_t& number, uintptr_t& handle)
{
    std::deque<uint32_t>& free = FreeBoxes[KindOfBox(capacity)];
    PostBox* box = nullptr;
    if (!free.empty()) {
        number = free.front();
        free.pop_front();
        box = BoxByNumber(*this, number);
    } else {
        if (BoxesMade == kBoxCount)
            return nullptr;
        number = BoxesMade;
        std::atomic<PostBox*>& chunk = BoxChunks[number / kBoxesPerChunk];
        if (!chunk.load(std::memory_order_relaxed))
            chunk.store(new PostBox[kBoxesPerChunk], std::memory_order_release);
        ++BoxesMade;
        box = BoxByNumber(*this, number);
        box->Make(capacity);
    }
    handle = HandleOf(number, box->Generation);
    box->Window.store(handle, std::memory_order_release);
    return box;
}

void WindowTable::FreeBox(Window& window)
{
    PostBox* box = window.Box;
    if (!box)
        return;
    const uintptr_t handle = reinterpret_cast<uintptr_t>(window.Self);
    box->Window.store(0, std::memory_order_release);
    while (box->Front(handle))
        box->Pop();
    ++box->Generation;
    FreeBoxes[KindOfBox(box->Capacity)].push_back(window.BoxNumber);
    window.Box = nullptr;
}

} // namespace platform::headless::detail
