#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Types.h"
#include "platform/gfx/VertexFormat.h"
#include "platform/system/BulkMemory.h"
#include "platform/system/Result.h"

namespace gfx {

class Device;

struct BufferDesc {
  std::size_t size = 0;  // bytes
  Usage usage = Usage::None;
  Pool pool = Pool::Default;
  VertexFormat format = VertexFormat::None;  // vertex buffers: the format it was made for
};

// Bytes the device draws from, kept on the CPU; what is written is uploaded before the next draw
// that reads it. A new buffer's contents are undefined until written.
// Made by Device::CreateVertexBuffer or CreateIndexBuffer and owned by the caller through a
// std::unique_ptr; destroying it unbinds it from the device.
class Buffer {
 public:
  virtual ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const BufferDesc& Desc() const { return desc_; }
  std::size_t Size() const { return desc_.size; }
  bool Dropped() const { return dropped_; }
  bool Locked() const { return locked_; }

  // Ends the lock; unless it was read-only, the locked range is uploaded before the next draw.
  sys::Status Unlock();

  // The bytes as the caller last wrote them.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  std::uint64_t Id() const { return id_; }

  // For backends: the backend's object (0 before the first draw and after a lost context).
  Handle BackendHandle() const { return handle_; }

 protected:
  Buffer(Device* device, std::uint64_t id, const BufferDesc& desc);
  // Locks `size` bytes from `offset` (size 0: to the end). Discard and NoOverwrite need a
  // Dynamic buffer; one lock at a time.
  sys::Result<std::uint8_t*> LockBytes(std::size_t offset, std::size_t size, LockFlags flags);
  // Reports a refused call to the device's error handler and returns it as an error.
  sys::Error Refuse(std::string reason);

 private:
  friend class Device;
  void MarkAllDirty();
  void Drop();

  Device* device_;
  std::uint64_t id_;
  BufferDesc desc_;
  sys::BulkBytes bytes_;  // not cleared when made: a new buffer's contents are undefined
  bool locked_ = false;
  bool lockedReadOnly_ = false;
  std::size_t lockBegin_ = 0;
  std::size_t lockEnd_ = 0;
  std::size_t dirtyBegin_ = 0;
  std::size_t dirtyEnd_ = 0;
  bool dirtyDiscard_ = false;
  bool dropped_ = false;
  Handle handle_ = 0;
  std::size_t registryIndex_ = 0;
};

class VertexBuffer final : public Buffer {
 public:
  VertexFormat Format() const { return Desc().format; }
  // A pointer to `size` bytes from `offset` (size 0: to the end).
  sys::Result<std::uint8_t*> Lock(std::size_t offset, std::size_t size,
                                  LockFlags flags = LockFlags::None) {
    return LockBytes(offset, size, flags);
  }

 private:
  friend class Device;
  using Buffer::Buffer;
};

// 16-bit indices.
class IndexBuffer final : public Buffer {
 public:
  // Offset and size in bytes, both even (size 0: to the end).
  sys::Result<std::uint16_t*> Lock(std::size_t offset, std::size_t size,
                                   LockFlags flags = LockFlags::None);
  std::size_t IndexCount() const { return Size() / 2; }
  // The index at a position, as the caller last wrote it.
  std::uint16_t Index(std::size_t position) const;

 private:
  friend class Device;
  using Buffer::Buffer;
};

}  // namespace gfx
