#pragma once

#include "Render/Gpu/TextureDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fernlow::render {

// A GL buffer object. A shared buffer is mapped for its whole life (persistently and coherently), so the processor
// writes into contents() and the next draw sees the bytes with no copy; the owner must not write while the GPU may
// still read (the compositor guards its rotating sets with fences). A private buffer has no contents().
class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    unsigned id() const { return id_; }
    std::size_t length() const { return length_; }
    StorageMode storage() const { return storage_; }
    const std::string& label() const { return label_; }

    // The mapped bytes of a shared buffer; asking a private one is a programming error.
    void* contents() const;
    // A copy of the bytes of any buffer, on a thread where a context of the share group is current. Waits for the
    // GPU work that writes them.
    std::vector<std::uint8_t> read() const;

private:
    friend class GPU;
    Buffer(unsigned id, std::size_t length, StorageMode storage, std::string label, void* mapped)
        : id_(id), length_(length), storage_(storage), label_(std::move(label)), mapped_(mapped) {}

    unsigned id_;
    std::size_t length_;
    StorageMode storage_;
    std::string label_;
    void* mapped_;
};

} // namespace fernlow::render
