#pragma once

// Takes a fuzz input apart from its front: small numbers for the choices, then bytes. A reader
// that has run out answers zeros, so every input, however short, describes one whole run.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzsupport {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}

    bool Empty() const { return At >= Size; }
    size_t Left() const { return Size - At; }

    uint8_t U8() { return At < Size ? Data[At++] : 0; }
    uint16_t U16()
    {
        const uint16_t low = U8();
        return uint16_t(low | (uint16_t(U8()) << 8));
    }
    uint32_t U32()
    {
        const uint32_t low = U16();
        return low | (uint32_t(U16()) << 16);
    }
    int32_t I32() { return int32_t(U32()); }
    double F64()
    {
        uint8_t bytes[8];
        Take(bytes, sizeof bytes);
        double value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // `count` bytes into `out`; what the input no longer holds is zero.
    void Take(void* out, size_t count)
    {
        if (count == 0)
            return;
        const size_t have = count < Left() ? count : Left();
        if (have)
            std::memcpy(out, Data + At, have);
        std::memset(static_cast<uint8_t*>(out) + have, 0, count - have);
        At += have;
    }
    std::vector<uint8_t> Bytes(size_t count)
    {
        std::vector<uint8_t> out(count);
        Take(out.data(), count);
        return out;
    }
    // Everything not yet taken.
    std::vector<uint8_t> Rest()
    {
        std::vector<uint8_t> out(Data + (At < Size ? At : Size), Data + Size);
        At = Size;
        return out;
    }

private:
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
};

} // namespace fuzzsupport
