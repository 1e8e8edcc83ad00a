// Deep copies of the parameter descriptors the plug-in registers. The plug-in's records live for
// the duration of one call, so everything the host keeps is copied out before it returns. Every
// size and count in them is checked before anything past the descriptor is read.

#include <cstring>

#include "ReferenceHost.h"

namespace refhost {

namespace {

// A list announcing more entries than this is noted as a problem and none of its entries is read,
// so a garbage Count cannot lead the copy through foreign memory.
constexpr int32_t kMaxListEntries = 256;

// A text in a fixed buffer: up to the terminator, or the whole buffer when there is none.
std::string BoundedText(const char* text, size_t size, bool* terminated = nullptr)
{
    // The search covers size bytes and no more, so a buffer without a terminator is not read past
    // its end. "Gain" in a 280-byte field gives length 4; without any zero byte the length is 280.
    const void* end = std::memchr(text, 0, size);
    const size_t length = end ? size_t(static_cast<const char*>(end) - text) : size;
    if (terminated)
        *terminated = end != nullptr;
    return std::string(text, length);
}

// The first problem wins and later ones are dropped. The caller passes an empty string, or null
// when it does not want the text.
void Note(std::string* problem, const std::string& what)
{
    if (problem && problem->empty())
        *problem = what;
}

} // namespace

// A faulty detail does not fail the copy: the problem is noted and the fields read so far are
// returned, with the rest at their initial values.
ParamCopy CopyDescriptor(const ParamDescriptor& descriptor, std::string* problem)
{
    ParamCopy copy;
    bool terminated = false;
    copy.Name = BoundedText(descriptor.Name, sizeof descriptor.Name, &terminated);
    if (!terminated)
        Note(problem, "parameter name without a terminator in its 280 bytes");
    // Starts at the terminator, so "Gain" has bytes 4 to 279 checked. An unterminated name has
    // size 280 and the loop does not run.
    for (size_t i = copy.Name.size(); i < sizeof descriptor.Name; ++i)
        if (descriptor.Name[i] != 0)
            copy.NameZeroFilled = false;
    copy.Enabled = descriptor.Enabled;
    copy.AuxFlag = descriptor.AuxFlag;
    copy.ReservedZero = descriptor.Reserved[0] == 0 && descriptor.Reserved[1] == 0;
    copy.ValueType = descriptor.ValueType;
    copy.ValueSize = descriptor.ValueSize;
    copy.Id = descriptor.Id;
    copy.DetailPointer = descriptor.Detail;
    // A parameter without a detail record is valid and gives no note.
    if (!descriptor.Detail)
        return copy;

    // Kind and Size lead every detail record; the rest is read only once Size vouches for it.
    int32_t head[2];
    // Copied into locals because the record's type is not known yet. These 8 bytes must be
    // readable behind any non-null Detail.
    std::memcpy(head, descriptor.Detail, sizeof head);
    copy.DetailKind = head[0];
    copy.DetailSize = head[1];
    switch (copy.DetailKind) {
    case PARAM_DETAIL_RANGE: {
        // The size must match exactly: a smaller record would be read past its end. Comparing as
        // int32_t makes a negative size a plain mismatch instead of a huge unsigned number.
        if (copy.DetailSize != int32_t(sizeof(ParamRange))) {
            Note(problem, "range detail of size " + std::to_string(copy.DetailSize));
            break;
        }
        ParamRange range;
        std::memcpy(&range, descriptor.Detail, sizeof range);
        copy.RangeHigh = range.High;
        copy.RangeLow = range.Low;
        copy.RangeFlag = range.RangeFlag;
        break;
    }
    case PARAM_DETAIL_CHOICES: {
        if (copy.DetailSize != int32_t(sizeof(ParamChoices))) {
            Note(problem, "choices detail of size " + std::to_string(copy.DetailSize));
            break;
        }
        const auto* choices = static_cast<const ParamChoices*>(descriptor.Detail);
        bool onEnds = false, offEnds = false;
        copy.OnLabel = BoundedText(choices->OnLabel, sizeof choices->OnLabel, &onEnds);
        copy.OffLabel = BoundedText(choices->OffLabel, sizeof choices->OffLabel, &offEnds);
        // When both labels lack a terminator, a single note names the "on" label.
        if (!onEnds || !offEnds)
            Note(problem, std::string(onEnds ? "off" : "on") + " label without a terminator in its 280 bytes");
        break;
    }
    case PARAM_DETAIL_LIST: {
        if (copy.DetailSize != int32_t(sizeof(ParamList))) {
            Note(problem, "list detail of size " + std::to_string(copy.DetailSize));
            break;
        }
        const auto* list = static_cast<const ParamList*>(descriptor.Detail);
        // Stored before the checks, so a refused count can still be seen beside an empty Entries.
        copy.ListCount = list->Count;
        if (list->Count < 0 || list->Count > kMaxListEntries) {
            Note(problem, "list of " + std::to_string(list->Count) + " entries");
            break;
        }
        // An empty list may have a null Entries pointer: a Count of 0 passes both checks and the
        // loop does not run.
        if (list->Count > 0 && !list->Entries) {
            Note(problem, "list of " + std::to_string(list->Count) + " entries without entries");
            break;
        }
        for (int32_t i = 0; i < list->Count; ++i) {
            const ParamListEntry& entry = list->Entries[i];
            ListEntryCopy item;
            bool ends = false;
            item.Text = BoundedText(entry.Text, sizeof entry.Text, &ends);
            if (!ends)
                Note(problem, "list entry " + std::to_string(i) + " text without a terminator in its 280 bytes");
            item.ValuePointer = entry.Value;
            // An entry without a value is still appended, so indices in the copy match the
            // plug-in's and a list that was read has ListCount entries.
            if (entry.Value)
                item.Value = *entry.Value;
            else
                Note(problem, "list entry " + std::to_string(i) + " without a value");
            copy.Entries.push_back(std::move(item));
        }
        break;
    }
    default:
        // Kind and Size stay in the copy, but nothing behind those 8 bytes is read.
        Note(problem, "detail of unknown kind " + std::to_string(copy.DetailKind));
        break;
    }
    return copy;
}

// A number without a name here comes back in decimal after "opcode ", so a trace line can be
// written for any request.
std::string OpcodeName(int32_t opcode)
{
    switch (opcode) {
    case HOST_QUERY_2:           return "HOST_QUERY_2";
    case HOST_QUERY_3:           return "HOST_QUERY_3";
    case HOST_SET_PIN_FORMAT:    return "HOST_SET_PIN_FORMAT";
    case HOST_GET_PIN_FORMAT:    return "HOST_GET_PIN_FORMAT";
    case HOST_GET_BLOCK_LENGTH:  return "HOST_GET_BLOCK_LENGTH";
    case HOST_SAVE_DATA:         return "HOST_SAVE_DATA";
    case HOST_LOAD_DATA:         return "HOST_LOAD_DATA";
    case HOST_LOG:               return "HOST_LOG";
    case HOST_GET_SAMPLE_FORMAT: return "HOST_GET_SAMPLE_FORMAT";
    case HOST_ADD_OUTPUT:        return "HOST_ADD_OUTPUT";
    case HOST_REMOVE_OUTPUT:     return "HOST_REMOVE_OUTPUT";
    case HOST_IS_RUNNING:        return "HOST_IS_RUNNING";
    case HOST_REGISTER_PARAM:    return "HOST_REGISTER_PARAM";
    case HOST_PARAM_CHANGED:     return "HOST_PARAM_CHANGED";
    case HOST_PARAM_STATE:       return "HOST_PARAM_STATE";
    case HOST_MODAL:             return "HOST_MODAL";
    case HOST_NUM_INPUTS:        return "HOST_NUM_INPUTS";
    case HOST_NUM_OUTPUTS:       return "HOST_NUM_OUTPUTS";
    case HOST_LOCK:              return "HOST_LOCK";
    case HOST_UNLOCK:            return "HOST_UNLOCK";
    default:                     return "opcode " + std::to_string(opcode);
    }
}

} // namespace refhost
